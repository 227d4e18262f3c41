#pragma once

#include <QString>

namespace tavrel {

// Text a label wraps, quoting a title or a name that may be one run of letters longer than a line (a
// title of no spaces): such a run gets a place to break after every few characters, so that the label
// wraps it at the width it has rather than grow as wide as the run.
class WrappedText
{
public:
    // A run of more than 40 characters without a space gets a zero-width space after every 20 (nothing
    // shown, a place to break); other text stays as it is.
    static QString breakableRuns(const QString& text);
};

} // namespace tavrel
