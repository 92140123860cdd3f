#pragma once

#include <QQuickItem>
#include <QString>

// The first item below `from` (or `from` itself) with the object name, through
// the item tree: Repeater and ListView delegates are only found there.
inline QQuickItem *findQuickItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    return nullptr;
}
