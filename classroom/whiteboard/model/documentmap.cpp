/*
 * Applies whiteboard commands to a map from document id to page list. It tracks the shown document
 * and page index, plus a remembered page per document. Document ids are "DEFAULT", a courseware
 * docId, or "plan|column" keys, which currentColumn recognises by the bar. excuteMsg takes strokes
 * through a fast path and parses everything else, then dispatches by domain and name to the apply
 * helpers. Those helpers mutate the pages and append ModelEvents to the returned ModelUpdate, for
 * the owner to emit in order. Most commands end with clampPageIndex, so the index stays inside the
 * current document.
 */
#include "documentmap.h"

#include "commandkind.h"
#include "fastjson.h"
#include "jsontext.h"
#include "trailcommands.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <climits>

const QString DocumentMap::kDefaultDocId = QStringLiteral("DEFAULT");

namespace {

// A page index; numbers beyond the int range are kept at its ends so that
// they still clamp to the last page instead of reading as 0.
int pageNumber(const QString &text)
{
    bool ok = false;
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok)
        return int(qBound<qlonglong>(INT_MIN, whole, INT_MAX));
    const double number = text.trimmed().toDouble(&ok);
    // NaN is excluded because qBound cannot order it and converting it to int is undefined.
    if (!ok || std::isnan(number))
        return 0;
    return int(qBound<double>(INT_MIN, number, INT_MAX));
}

} // namespace

DocumentMap::DocumentMap()
    : m_currentDocId(kDefaultDocId)
    , m_maxStrokePoints(TrailCommands::kMaxReceivedPoints)
{
    // A document always exists from construction, so page queries work before any command arrives.
    m_docPages.insert(kDefaultDocId, QList<MessageModel>{MessageModel()});
}

ModelUpdate DocumentMap::excuteMsg(const QString &command, const QString &senderId)
{
    ModelUpdate update;
    // The same UTF-8 bytes feed both the fast reader and QJsonDocument.
    const QByteArray utf8 = command.toUtf8();
    // Strokes, nearly all of a lesson's commands, need only their domain and
    // command name: read those with the fast reader and skip the JSON tree.
    FastJson::Head head;
    // A failed fast read or a non-stroke name falls through to the full parse. The object overload
    // also routes strokes to applyStroke, so both paths store them the same way.
    if (FastJson::readHead(utf8.constData(), utf8.size(), &head) && head.domain == QLatin1String("draw")
        && CommandKind::isStroke(head.command))
        return excuteStroke(command, head.command, senderId);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // A valid JSON array is rejected too. The returned update keeps valid false.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug().noquote() << "DocumentMap::excuteMsg::error" << error.errorString() << command;
        return update;
    }
    return excuteMsg(command, doc.object(), senderId);
}

ModelUpdate DocumentMap::excuteStroke(const QString &command, const QString &name, const QString &senderId)
{
    ModelUpdate update;
    // The fields set here are the ones the object overload reads from the JSON for a stroke.
    update.valid = true;
    update.domain = QStringLiteral("draw");
    update.command = name;
    update.handled = true;
    applyStroke(command, senderId, &update);
    clampPageIndex();
    return update;
}

void DocumentMap::applyStroke(const QString &command, const QString &senderId, ModelUpdate *update)
{
    // A non-zero result is the point count of a stroke over the limit; zero lets the stroke
    // through.
    if (const int points = TrailCommands::pointsOverLimit(command, m_maxStrokePoints)) {
        qDebug().noquote() << "DocumentMap::excuteMsg:" << update->command << "of" << points
                           << "points from" << senderId << "is over the limit of" << m_maxStrokePoints << "and dropped";
        update->dropped = true;
        return;
    }
    update->isStroke = true;
    // Without a current page the stroke is still reported as a stroke but is stored nowhere.
    if (MessageModel *page = currentPagePtr())
        page->commands.append(Msg(command, senderId));
}

ModelUpdate DocumentMap::excuteMsg(const QString &command, const QJsonObject &object,
                                   const QString &senderId)
{
    ModelUpdate update;
    update.valid = true;
    update.domain = object.value(QStringLiteral("domain")).toString();
    update.command = object.value(QStringLiteral("command")).toString();
    const QJsonObject content = object.value(QStringLiteral("content")).toObject();
    // name is a reference to update.command, not a copy.
    const QString &name = update.command;
    // handled is assumed true here, and only the fall-through branches reset it.
    update.handled = true;

    if (update.domain == QLatin1String("draw")) {
        if (CommandKind::isStroke(name)) {
            applyStroke(command, senderId, &update);
        } else if (name == QLatin1String("courware")) {
            applyCourseware(content);
        } else if (name == QLatin1String("picture")) {
            applyPicture(content);
        } else if (name == QLatin1String("undo")) {
            applyUndo(senderId);
        } else if (name == QLatin1String("clear")) {
            applyClear();
        } else if (name == QLatin1String("question")) {
            applyQuestion(true, &update);
        } else if (name == QLatin1String("stopQuestion")) {
            applyQuestion(false, &update);
        } else if (name == QLatin1String("lessonPlan")) {
            applyLessonPlan(content);
        } else if (name == QLatin1String("column")) {
            applyColumn(content, &update);
        } else if (name == QLatin1String("autoPicture")) {
            applyAutoPicture(content);
        } else {
            update.handled = false;
        }
    } else if (update.domain == QLatin1String("page")) {
        if (name == QLatin1String("goto"))
            applyGoto(content, &update);
        else if (name == QLatin1String("insert"))
            applyInsert(&update);
        else if (name == QLatin1String("delete"))
            applyDelete(&update);
        else
            update.handled = false;
    } else if (update.domain == QLatin1String("control")
               && name.contains(QLatin1String("zoomInOut"))) {
        // The scroll position of a long picture belongs to the page shown.
        setOffsetY(JsonText::number(content.value(QStringLiteral("offsetY"))));
    } else {
        // Other domains belong to the connection handler.
        update.handled = false;
        // Returning here skips the unknown-command log and the clamp, since these domains never
        // touch the pages.
        return update;
    }

    // Exercise-only names are unhandled here by design, so they are not logged.
    if (!update.handled && !CommandKind::isExerciseOnly(name))
        qDebug().noquote() << "DocumentMap::excuteMsg::unknown command" << command;
    // A goto, delete or document switch can leave the index past the end of the current document.
    // This pulls it back.
    clampPageIndex();
    return update;
}

QString DocumentMap::prepareLocalCommand(const QString &command) const
{
    // The rewrite applies only while the DEFAULT pages still exist, and only to the first match.
    // For example, with DEFAULT holding 3 pages, "pageIndex":"1" becomes "pageIndex":"3".
    if (!command.contains(QLatin1String("courware")) || !m_docPages.contains(kDefaultDocId))
        return command;
    QString text = command;
    const QString from = QStringLiteral("\"pageIndex\":\"1\"");
    const int at = text.indexOf(from);
    if (at >= 0) {
        const QString to = QStringLiteral("\"pageIndex\":\"%1\"")
                               .arg(m_docPages.value(kDefaultDocId).size());
        text.replace(at, from.size(), to);
    }
    return text;
}

bool DocumentMap::startClass()
{
    if (m_classStarted)
        return false;
    m_classStarted = true;
    m_docPages.clear();
    // The remembered pages are cleared with the documents, so no memory points into a document
    // that no longer exists.
    m_docPageMemory.clear();
    m_docPages.insert(kDefaultDocId, QList<MessageModel>{MessageModel()});
    // The shown document must be one that exists after the reset.
    m_currentDocId = kDefaultDocId;
    m_currentPageIndex = 0;
    m_currentCoursewareId.clear();
    return true;
}

bool DocumentMap::isValidPageIndex(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < pageCount();
}

ModelUpdate DocumentMap::goPageLocally(int pageIndex)
{
    ModelUpdate update;
    // The index is validated against the current document, so no clamp is needed afterwards.
    if (!isValidPageIndex(pageIndex))
        return update;
    update.valid = true;
    update.handled = true;
    update.domain = QStringLiteral("page");
    update.command = QStringLiteral("goto");
    m_currentPageIndex = pageIndex;
    update.events.append(drawPageEvent());
    QString planId;
    QString columnId;
    // A remembered page and a question event exist only for lesson-plan column documents.
    if (currentColumn(&planId, &columnId)) {
        m_docPageMemory.insert(m_currentDocId, pageIndex);
        const MessageModel &page = currentPages().at(pageIndex);
        update.events.append(questionEvent(planId, columnId, page.questionId, page.offsetY,
                                           page.questionBtnStatus));
    }
    return update;
}

int DocumentMap::pageCount() const
{
    // A missing document reads as an empty list, giving 0.
    return m_docPages.value(m_currentDocId).size();
}

bool DocumentMap::hasCurrentPage() const
{
    return isValidPageIndex(m_currentPageIndex);
}

MessageModel DocumentMap::currentPage() const
{
    MessageModel page;
    const auto it = m_docPages.constFind(m_currentDocId);
    // Out of range gives a default page, but totalPage and currentPage are still filled in.
    if (it != m_docPages.constEnd() && m_currentPageIndex >= 0 && m_currentPageIndex < it->size())
        page = it->at(m_currentPageIndex);
    page.totalPage = pageCount();
    page.currentPage = m_currentPageIndex;
    return page;
}

bool DocumentMap::currentPageIsCourseware() const
{
    return hasCurrentPage() && currentPage().isCourseware == 1;
}

int DocumentMap::cursorPage(const QString &docId) const
{
    const auto it = m_docPageMemory.constFind(docId);
    // A missing document counts as 0 pages. For example, a remembered 5 in a 4-page document falls
    // back to 1.
    if (it == m_docPageMemory.constEnd() || *it >= m_docPages.value(docId).size())
        return 1;
    return *it;
}

bool DocumentMap::currentColumn(QString *planId, QString *columnId) const
{
    // "12|34" gives plan "12" and column "34", and any parts after the second are ignored.
    // "DEFAULT" has one part and returns false.
    const QStringList parts = m_currentDocId.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return false;
    if (planId)
        *planId = parts.at(0);
    if (columnId)
        *columnId = parts.at(1);
    return true;
}

void DocumentMap::setExercisePosition(const QString &planId, const QString &columnId,
                                      const QString &questionId)
{
    m_planId = planId;
    m_columnId = columnId;
    m_questionId = questionId;
}

void DocumentMap::setOffsetY(double offsetY)
{
    // The sign is dropped, so -120 is stored as 120 on both the member and the shown page.
    m_offsetY = std::fabs(offsetY);
    if (MessageModel *page = currentPagePtr())
        page->offsetY = m_offsetY;
}

QList<MessageModel> &DocumentMap::currentPages()
{
    // operator[] inserts an empty page list when the current document is missing.
    return m_docPages[m_currentDocId];
}

MessageModel *DocumentMap::currentPagePtr()
{
    auto it = m_docPages.find(m_currentDocId);
    // The result is null whenever the index is outside the document, and callers then change
    // nothing.
    if (it == m_docPages.end() || m_currentPageIndex < 0 || m_currentPageIndex >= it->size())
        return nullptr;
    return &(*it)[m_currentPageIndex];
}

void DocumentMap::clampPageIndex()
{
    // An empty document gives count 0, so the index goes to -1 and then back to 0.
    const int count = pageCount();
    if (m_currentPageIndex >= count)
        m_currentPageIndex = count - 1;
    if (m_currentPageIndex < 0)
        m_currentPageIndex = 0;
}

ModelEvent DocumentMap::drawPageEvent() const
{
    ModelEvent event;
    event.type = ModelEvent::DrawPage;
    event.page = currentPage();
    return event;
}

ModelEvent DocumentMap::questionEvent(const QString &planId, const QString &columnId,
                                      const QString &questionId, double offsetY, bool status)
{
    ModelEvent event;
    event.type = ModelEvent::CurrentQuestionId;
    event.planId = planId;
    event.columnId = columnId;
    event.questionId = questionId;
    event.offsetY = offsetY;
    event.questionBtnStatus = status;
    return event;
}

void DocumentMap::applyCourseware(const QJsonObject &content)
{
    const QString docId = JsonText::text(content.value(QStringLiteral("docId")));
    const QJsonArray urls = content.value(QStringLiteral("urls")).toArray();
    // Each URL appends one page after the pages already in the list.
    const auto appendUrls = [&urls](QList<MessageModel> *pages) {
        for (const QJsonValue &url : urls)
            pages->append(MessageModel(1, JsonText::text(url), 1.0, 1.0));
    };

    // There are three cases. DEFAULT's pages move under docId and the index stays put. A known
    // document is reshown at its remembered page, or 0 if none is remembered. A new document gets
    // a blank first page followed by the URL pages.
    if (m_docPages.contains(kDefaultDocId)) {
        // The blank pages drawn before the courseware arrived stay in front.
        QList<MessageModel> pages = m_docPages.take(kDefaultDocId);
        appendUrls(&pages);
        m_docPages.insert(docId, pages);
        m_currentDocId = docId;
    } else if (m_docPages.contains(docId)) {
        m_currentDocId = docId;
        m_currentPageIndex = m_docPageMemory.value(docId, 0);
    } else {
        QList<MessageModel> pages{MessageModel()};
        appendUrls(&pages);
        m_docPages.insert(docId, pages);
        m_currentDocId = docId;
        // Index 1 is the first URL page, just after the leading blank page.
        m_currentPageIndex = 1;
    }
    m_currentCoursewareId = docId;
}

void DocumentMap::applyGoto(const QJsonObject &content, ModelUpdate *update)
{
    // The page may be preceded by a document id and "|".
    QString text = JsonText::text(content.value(QStringLiteral("page")));
    // lastIndexOf keeps only the text after the final bar, so "a|b|4" gives "4".
    const int bar = text.lastIndexOf(QLatin1Char('|'));
    if (bar >= 0)
        text = text.mid(bar + 1);
    int page = pageNumber(text);
    const int last = pageCount() - 1;
    // 10 on a 5-page document becomes 4. An empty document gives last -1, which the next check
    // raises to 0.
    if (page > last)
        page = last;
    if (page < 0)
        page = 0;
    m_currentPageIndex = page;

    QString planId;
    QString columnId;
    // A page is remembered only for a column document with at least two pages. The event is sent
    // only once the initial synchronisation is done.
    if (currentColumn(&planId, &columnId) && pageCount() >= 2) {
        m_docPageMemory.insert(m_currentDocId, page);
        if (m_initialSyncDone) {
            const MessageModel &shown = currentPages().at(page);
            update->events.append(questionEvent(planId, columnId, shown.questionId,
                                                shown.offsetY, shown.questionBtnStatus));
        }
    }
}

void DocumentMap::applyInsert(ModelUpdate *update)
{
    QList<MessageModel> &pages = currentPages();
    // The new page goes right after the current one, and the upper bound lets it land at the end.
    // For example, index 2 of 3 pages inserts and shows index 3.
    m_currentPageIndex = qBound(0, m_currentPageIndex + 1, pages.size());
    pages.insert(m_currentPageIndex, MessageModel());
    QString planId;
    QString columnId;
    if (currentColumn(&planId, &columnId))
        update->events.append(questionEvent(planId, columnId, QString(), 0.0, false));
}

void DocumentMap::applyDelete(ModelUpdate *update)
{
    QList<MessageModel> &pages = currentPages();
    QString planId;
    QString columnId;
    const bool column = currentColumn(&planId, &columnId);
    // This also covers an empty list, which gets a blank page too.
    if (pages.size() <= 1) {
        // A document never becomes empty: the only page is replaced by a blank one.
        pages.clear();
        pages.append(MessageModel());
        m_currentPageIndex = 0;
        if (column)
            update->events.append(questionEvent(planId, columnId, QString(), 0.0, false));
        return;
    }
    // After the removal the clamp moves back one page when the last page was deleted. For example,
    // 4 pages at index 3 become 3 pages at index 2.
    if (m_currentPageIndex >= 0 && m_currentPageIndex < pages.size())
        pages.removeAt(m_currentPageIndex);
    clampPageIndex();
    if (column)
        update->events.append(questionEvent(planId, columnId,
                                            pages.at(m_currentPageIndex).questionId, 0.0, false));
}

void DocumentMap::applyPicture(const QJsonObject &content)
{
    const QString url = JsonText::text(content.value(QStringLiteral("url")));
    const double width = JsonText::number(content.value(QStringLiteral("width")));
    const double height = JsonText::number(content.value(QStringLiteral("height")));
    // The id is "-1" in a column document and "-2" otherwise.
    const QString questionId = currentColumn(nullptr, nullptr) ? QStringLiteral("-1")
                                                               : QStringLiteral("-2");
    QList<MessageModel> &pages = currentPages();
    // Like insert, the picture page is placed after the current page and becomes the shown page.
    m_currentPageIndex = qBound(0, m_currentPageIndex + 1, pages.size());
    pages.insert(m_currentPageIndex, MessageModel(0, url, width, height, questionId));
}

void DocumentMap::applyUndo(const QString &senderId)
{
    // Without a current page the undo is ignored.
    if (MessageModel *page = currentPagePtr())
        page->removeLastCommandOf(senderId);
}

void DocumentMap::applyClear()
{
    if (MessageModel *page = currentPagePtr())
        page->commands.clear();
}

void DocumentMap::applyQuestion(bool running, ModelUpdate *update)
{
    // The page flag is set only when a page is shown, but the member flag always follows the
    // command.
    if (MessageModel *page = currentPagePtr())
        page->questionBtnStatus = running;
    // A stopped question must not be reported as running after a later
    // synchronisation, so the flag follows both commands.
    m_questionBtnStatus = running;
    ModelEvent event;
    event.type = ModelEvent::SynQuestionStatus;
    event.status = running;
    update->events.append(event);
}

void DocumentMap::applyLessonPlan(const QJsonObject &content)
{
    const QString planId = JsonText::text(content.value(QStringLiteral("planId")));
    const QJsonArray columns = content.value(QStringLiteral("columns")).toArray();
    // An empty column list changes no document. The index of 1 is then clamped by the caller.
    if (columns.isEmpty()) {
        m_currentPageIndex = 1;
        return;
    }
    for (const QJsonValue &value : columns) {
        const QJsonObject column = value.toObject();
        const QString columnId = JsonText::text(column.value(QStringLiteral("columnId")));
        const QString key = planId + QLatin1Char('|') + columnId;
        QList<MessageModel> pages;
        // The first column takes over DEFAULT's pages and shows the first question page after
        // them. Later columns no longer find DEFAULT.
        if (m_docPages.contains(kDefaultDocId)) {
            pages = m_docPages.take(kDefaultDocId);
            m_currentPageIndex = pages.size();
        } else if (m_docPages.contains(key)) {
            m_currentDocId = key;
            // An existing column is only switched to; its pages and the index are left as they
            // are.
            continue;
        } else {
            pages.append(MessageModel());
            m_currentPageIndex = 1;
        }
        const QJsonArray questions = column.value(QStringLiteral("questions")).toArray();
        for (const QJsonValue &question : questions)
            pages.append(MessageModel(1, QString(), 1.0, 1.0, JsonText::text(question), columnId));
        m_docPages.insert(key, pages);
        // After the loop, the last column in the list is the shown document.
        m_currentDocId = key;
    }
}

void DocumentMap::applyColumn(const QJsonObject &content, ModelUpdate *update)
{
    const QString planId = JsonText::text(content.value(QStringLiteral("planId")));
    const QString columnId = JsonText::text(content.value(QStringLiteral("columnId")));
    const QString key = planId + QLatin1Char('|') + columnId;
    if (!m_docPages.contains(key))
        return;
    m_currentDocId = key;
    int index = m_docPageMemory.value(key, 0);
    // A missing memory or a remembered 0 both open index 1, the first question page after the
    // leading page.
    if (index == 0)
        index = 1;
    m_currentPageIndex = index;
    // An index outside the document, as in a one-page column, shows page 0 and sends no events.
    if (index < 0 || index >= pageCount()) {
        m_currentPageIndex = 0;
        return;
    }
    update->events.append(drawPageEvent());
    const QString questionId = currentPages().at(index).questionId;
    // The question event carries offset 0 and status false.
    if (m_initialSyncDone)
        update->events.append(questionEvent(planId, columnId, questionId, 0.0, false));
    // Inside a synchronize batch, neither the exercise position nor CurrentColumn is recorded.
    if (!m_synchronising) {
        setExercisePosition(planId, columnId, questionId);
        ModelEvent event;
        event.type = ModelEvent::CurrentColumn;
        event.planId = planId;
        event.columnId = columnId;
        update->events.append(event);
    }
}

void DocumentMap::applyAutoPicture(const QJsonObject &content)
{
    MessageModel *page = currentPagePtr();
    if (!page)
        return;
    page->url = JsonText::text(content.value(QStringLiteral("imageUrl")));
    page->width = JsonText::number(content.value(QStringLiteral("imgWidth")));
    page->height = JsonText::number(content.value(QStringLiteral("imgHeight")));
    // A new answer picture resets the page's question button status to false.
    page->questionBtnStatus = false;
}
