#pragma once

#include <QLabel>
#include <QString>

namespace mapview {

// Shows an item's picture given the path of its PNG file; the empty address
// shows nothing. Only a picture is ever shown, never text from anywhere.
class ItemPictureView : public QLabel {
    Q_OBJECT
public:
    explicit ItemPictureView(QWidget* parent = nullptr);

    void navigate(const QString& address);
    const QString& address() const { return address_; }

private:
    QString address_;
};

} // namespace mapview
