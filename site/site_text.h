#pragma once

#include <QCoreApplication>

namespace mapview {

// The writer's messages reach the command line's standard error, so they are
// the command line's texts: written in English and translated in its context.
// Nothing the writer puts into the site goes through it.
struct SiteText {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

} // namespace mapview
