/*
 * Builds page models and removes one sender's newest command. The scan runs from the end, so only
 * the last match is removed and that sender's older commands keep their order.
 */
#include "messagemodel.h"

MessageModel::MessageModel(int isCourseware, const QString &url, double width, double height,
                           const QString &questionId, const QString &columnId, double offsetY,
                           bool questionBtnStatus)
    : isCourseware(isCourseware)
    , url(url)
    , width(width)
    , height(height)
    , questionId(questionId)
    , columnId(columnId)
    , offsetY(offsetY)
    , questionBtnStatus(questionBtnStatus)
{
}

bool MessageModel::removeLastCommandOf(const QString &senderId)
{
    for (int i = commands.size() - 1; i >= 0; --i) {
        if (commands.at(i).senderId == senderId) {
            commands.removeAt(i);
            return true;
        }
    }
    return false;
}

void registerMessageModelMetaType()
{
    // Needed before MessageModel can travel through queued signal connections.
    qRegisterMetaType<MessageModel>("MessageModel");
}
