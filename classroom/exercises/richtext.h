#pragma once

#include <QObject>
#include <QString>

// Question texts from the lesson-plan service are shown as styled text: the
// few tags they are written with stay, everything else goes. In particular
// no picture is fetched (an <img> would make the window load any address)
// and no link is made. For QML as the singleton "RichText" (module
// "RichText" 1.0): RichText.sanitized(text).
class RichText : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Keeps the tags b, strong, i, em, u, s, sub, sup, br, p, div, span, ul,
    // ol, li, pre, h1..h6 without attributes and font with a plain colour
    // only; drops every other tag (its text stays), comments, and scripts and
    // styles with their content; a "<" that starts no tag becomes "&lt;".
    static QString sanitize(const QString &text);

    Q_INVOKABLE QString sanitized(const QString &text) const { return sanitize(text); }
};
