"use strict";
// Data files call mapviewerData(key, value); pages wait for a key with load().
(function () {
  const waiting = {};
  const loaded = {};
  window.mapviewerData = function (key, value) {
    loaded[key] = value;
    (waiting[key] || []).forEach(function (resolve) { resolve(value); });
    delete waiting[key];
  };
  window.mapviewerLoad = function (root, key) {
    if (key in loaded) return Promise.resolve(loaded[key]);
    return new Promise(function (resolve) {
      (waiting[key] = waiting[key] || []).push(resolve);
      const script = document.createElement("script");
      script.src = root + "/data/" + key + ".js";
      document.head.appendChild(script);
    });
  };
})();
