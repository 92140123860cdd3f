#pragma once

#include <QString>

// The "picture" command made from the upload service's reply to a picture
// upload: {"command":"picture","domain":"draw","content":{"type":"picture",
// "pageIndex","url","width","height"}} with all values as texts. Empty when
// the reply is not a JSON object, its "message" is not "success" (any letter
// case) or it carries no url. "https" in the url becomes "http".
QString pictureCommandFromUploadReply(const QString &reply, int pageIndex, double widthRate, double heightRate);
