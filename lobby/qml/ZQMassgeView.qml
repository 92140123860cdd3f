import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// The student's reminders, a page at a time. Opening an unread reminder marks
// it read on the service; "全部标为已读" marks the whole page.
Item {
    id: view
    objectName: "massgeView"

    property string userId
    property string token
    property var remindManager: null

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()
    // Reminders were marked read: the window asks the service for its count again.
    signal remindersRead()

    // Reminders of the list type, as the service pages them.
    readonly property int remindType: 1
    property int pageIndex: 1
    property int pageSize: 10
    property int total: 0
    readonly property int pageCount: Math.max(1, Math.ceil(total / pageSize))
    property bool loading: false
    property bool failed: false
    property int unreadCount: 0
    // Set while our own request runs: the manager is shared with the window,
    // whose count requests must not fill this list.
    property bool waitingForAnswer: false

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function load(page) {
        if (!remindManager)
            return;
        pageIndex = Math.max(1, page);
        loading = true;
        failed = false;
        waitingForAnswer = true;
        remindManager.getRemind(remindType, pageIndex);
        // An answer the manager only logs emits nothing: the list failed to load.
        if (waitingForAnswer) {
            waitingForAnswer = false;
            failed = true;
            reminders.clear();
        }
        loading = false;
    }

    // The window calls this when the page is shown again.
    function refresh() {
        load(pageIndex);
    }

    function isUnread(value) {
        return !(value === 1 || value === "1" || value === true);
    }

    function applyAnswer(data) {
        if (!data || data.remindList === undefined) {
            failed = true;
            reminders.clear();
            return;
        }
        var list = data.remindList || [];
        if (pageIndex === 1 && list.length > pageSize)
            pageSize = list.length;
        total = data.total !== undefined ? Number(data.total) : list.length;
        reminders.clear();
        var unread = 0;
        for (var i = 0; i < list.length; ++i) {
            var r = list[i];
            var read = !isUnread(r.isRead);
            if (!read)
                ++unread;
            reminders.append({ "remindId": String(r.id), "title": r.title || "提醒",
                               "content": r.content || "", "createdOn": r.createdOn || "",
                               "read": read });
        }
        unreadCount = unread;
    }

    function markRead(indexes) {
        var ids = [];
        for (var i = 0; i < indexes.length; ++i) {
            var item = reminders.get(indexes[i]);
            if (!item.read)
                ids.push(Number(item.remindId));
        }
        if (ids.length === 0 || !remindManager)
            return;
        remindManager.getRemindTag(ids);
        for (var j = 0; j < indexes.length; ++j)
            reminders.setProperty(indexes[j], "read", true);
        unreadCount = Math.max(0, unreadCount - ids.length);
        // The window's message count follows the service's answer to its own request.
        remindersRead();
    }

    function markAllRead() {
        var all = [];
        for (var i = 0; i < reminders.count; ++i)
            all.push(i);
        markRead(all);
    }

    Connections {
        target: view.remindManager
        ignoreUnknownSignals: true
        function onRemindChange(remindData) {
            if (view.waitingForAnswer) {
                view.waitingForAnswer = false;
                view.applyAnswer(remindData);
            }
        }
        function onRequestTimerOut() {
            if (view.loading)
                view.failed = true;
        }
    }

    Component.onCompleted: Qt.callLater(load, 1)
    onRemindManagerChanged: if (remindManager) Qt.callLater(load, 1)

    ListModel { id: reminders }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColor
    }

    // Header: title, unread count, mark-all.
    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.pageHeaderHeight
        Text {
            anchors { left: parent.left; leftMargin: Theme.pageMargin; verticalCenter: parent.verticalCenter }
            font.family: view.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
            color: Theme.textColor
            text: "提醒"
        }
        Text {
            objectName: "remindUnreadText"
            textFormat: Text.PlainText
            anchors { right: markAll.left; rightMargin: Theme.contentMargin; verticalCenter: parent.verticalCenter }
            font.family: view.fontFamily
            font.pixelSize: Theme.fontSmall
            color: Theme.secondaryTextColor
            text: view.unreadCount > 0 ? view.unreadCount + " 条未读" : "全部已读"
            visible: reminders.count > 0
        }
        ZQButton {
            id: markAll
            objectName: "remindMarkAllButton"
            anchors { right: parent.right; rightMargin: Theme.pageMargin; verticalCenter: parent.verticalCenter }
            secondary: true
            text: "全部标为已读"
            enabled: view.unreadCount > 0
            visible: reminders.count > 0
            onClicked: view.markAllRead()
        }
    }

    ListView {
        id: list
        objectName: "remindList"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top
                  leftMargin: Theme.pageMargin; rightMargin: Theme.pageMargin }
        clip: true
        spacing: Theme.spacingNormal
        model: reminders
        visible: count > 0
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: card
            objectName: "remindItem_" + model.remindId
            property bool expanded: false
            width: list.width
            height: Math.max(76, body.implicitHeight + 28)
            radius: Theme.radiusMedium
            color: Theme.surfaceColor
            border.width: 1
            border.color: cardMouse.containsMouse ? Theme.mainColor : Theme.lineColor

            Image {
                id: bell
                anchors { left: parent.left; leftMargin: Theme.contentMargin; top: parent.top; topMargin: 16 }
                width: 40
                height: 40
                sourceSize.width: 40
                sourceSize.height: 40
                source: model.read ? "icons/remind-bell-read.svg" : "icons/remind-bell.svg"
            }
            Rectangle {
                objectName: "remindUnreadDot"
                visible: !model.read
                width: 10
                height: 10
                radius: 5
                color: Theme.errorColor
                border.color: Theme.surfaceColor
                border.width: 2
                anchors { right: bell.right; top: bell.top }
            }
            Column {
                id: body
                anchors { left: bell.right; leftMargin: 14; right: parent.right; rightMargin: Theme.contentMargin
                          top: parent.top; topMargin: 14 }
                spacing: Theme.spacingSmall
                Item {
                    width: parent.width
                    height: titleText.implicitHeight
                    Text {
                        id: titleText
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: timeText.left
                        anchors.rightMargin: 12
                        elide: Text.ElideRight
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.bold: !model.read
                        color: Theme.textColor
                        text: model.title
                    }
                    Text {
                        id: timeText
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.hintTextColor
                        text: model.createdOn
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: card.expanded ? 20 : 2
                    elide: Text.ElideRight
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: model.read ? Theme.secondaryTextColor : Theme.textColor
                    text: model.content
                }
            }
            MouseArea {
                id: cardMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    card.expanded = !card.expanded;
                    view.markRead([index]);
                }
            }
        }
    }

    ScreensEmptyState {
        objectName: "remindEmptyState"
        anchors.centerIn: list
        visible: !view.loading && reminders.count === 0
        icon: view.failed ? "icons/screens-error.svg" : "icons/remind-empty.svg"
        text: view.failed ? "网络不太稳定，提醒没有加载出来" : "暂无提醒"
        actionText: view.failed ? "重新加载" : ""
        onActionClicked: view.load(view.pageIndex)
    }

    ZQSpinner {
        anchors.centerIn: list
        visible: view.loading
    }

    // Paging.
    Item {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: view.pageCount > 1 ? 52 : 12
        visible: view.pageCount > 1
        Row {
            anchors.centerIn: parent
            spacing: Theme.spacingLarge
            ZQButton {
                objectName: "remindPrevButton"
                secondary: true
                text: "上一页"
                enabled: view.pageIndex > 1 && !view.loading
                onClicked: view.load(view.pageIndex - 1)
            }
            Text {
                objectName: "remindPageText"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                text: "第 " + view.pageIndex + " / " + view.pageCount + " 页"
            }
            ZQButton {
                objectName: "remindNextButton"
                secondary: true
                text: "下一页"
                enabled: view.pageIndex < view.pageCount && !view.loading
                onClicked: view.load(view.pageIndex + 1)
            }
        }
    }
}
