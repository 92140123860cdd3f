#pragma once

#include "msg.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One whiteboard page: the commands applied to it in order plus the picture
// it shows. A plain value type; it travels by value through queued signals.
// Default arguments describe the default blank page.
class MessageModel
{
public:
    MessageModel(int isCourseware = 0, const QString &url = QString(), double width = 1.0,
                 double height = 1.0, const QString &questionId = QString(),
                 const QString &columnId = QStringLiteral("0"), double offsetY = 0.0,
                 bool questionBtnStatus = false);

    // Removes the newest command issued by senderId; false when there is none.
    bool removeLastCommandOf(const QString &senderId);

    QList<Msg> commands;
    int isCourseware = 0;          // 1: courseware or question page, cannot be deleted
    QString url;                   // background picture, empty on a blank page
    double width = 1.0;
    double height = 1.0;           // picture height in board heights
    int totalPage = 0;             // filled only on copies emitted for drawing
    int currentPage = 0;           // filled only on copies emitted for drawing
    QString questionId;            // "-2"/"-1" on picture pages, question id on question pages
    QString columnId = QStringLiteral("0");
    double offsetY = 0.0;          // vertical scroll offset in board heights
    bool questionBtnStatus = false;
};

Q_DECLARE_METATYPE(MessageModel)

// Registers MessageModel under the name "MessageModel" for queued signals.
// Safe to call more than once.
void registerMessageModelMetaType();
