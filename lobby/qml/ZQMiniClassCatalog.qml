import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// A class's catalogue: the lessons still to come (enter the cloud room,
// preview the courseware) and those already held (recording or courseware).
Item {
    id: view
    objectName: "miniClassCatalog"

    property var miniLessonManager
    property var classInfo: null
    // 1 lessons to come, 2 lessons held.
    property int catalogType: 1
    property bool loading: false
    property bool failed: false

    signal backRequested()
    signal enterRoom(string planId, string handleStatus, string className, string title)
    signal chooseRecord(string planId, string handleStatus, string className, string title)
    signal showMessage(string text)

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())
    readonly property string className: classInfo ? String(classInfo.title) : ""

    function load() {
        lessons.clear();
        failed = false;
        if (!miniLessonManager || !classInfo)
            return;
        loading = true;
        var answer = miniLessonManager.getMiniLessonMyLessonItemInfo(String(classInfo.classId), String(catalogType));
        loading = false;
        var data = answer ? answer.data : undefined;
        if (!data || !data.list) {
            failed = true;
            return;
        }
        for (var i = 0; i < data.list.length; ++i) {
            var l = data.list[i];
            lessons.append({ "planId": String(l.executionPlanId), "title": l.title || "",
                             "startTime": l.startTime || "", "endTime": l.endTime || "",
                             "handleStatus": String(l.handleStatus !== undefined ? l.handleStatus : 0) });
        }
    }

    function lookCourse(planId) {
        if (!miniLessonManager)
            return;
        miniLessonManager.getLookCourse(planId);
        showMessage("正在打开课件…");
    }

    onClassInfoChanged: if (classInfo) { catalogType = 1; Qt.callLater(load) }
    onCatalogTypeChanged: if (classInfo) Qt.callLater(load)

    ListModel { id: lessons }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColor
    }

    Item {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.pageHeaderHeight
        Row {
            id: back
            objectName: "miniCatalogBack"
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: 4
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20
                sourceSize.width: Theme.iconSmall; sourceSize.height: Theme.iconSmall
                source: "icons/mini-back.svg"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                font.family: view.fontFamily
                font.pixelSize: Theme.fontLarge
                font.bold: true
                color: Theme.textColor
                text: view.className
            }
        }
        MouseArea {
            anchors.fill: back
            cursorShape: Qt.PointingHandCursor
            onClicked: view.backRequested()
        }
        Row {
            anchors { right: parent.right; rightMargin: Theme.pageMargin; verticalCenter: parent.verticalCenter }
            spacing: 8
            Repeater {
                model: ["未上课", "已上课"]
                delegate: Rectangle {
                    objectName: "miniCatalogTab_" + (index + 1)
                    readonly property bool chosen: view.catalogType === index + 1
                    width: tabLabel.implicitWidth + 28
                    height: 30
                    radius: 15
                    color: chosen ? Theme.mainColor : Theme.surfaceColor
                    border.color: chosen ? Theme.mainColor : Theme.lineColor
                    Text {
                        id: tabLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: parent.chosen ? "#ffffff" : Theme.secondaryTextColor
                        text: modelData
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.catalogType = index + 1
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "miniCatalogList"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom
                  leftMargin: Theme.pageMargin; rightMargin: Theme.pageMargin; bottomMargin: 12 }
        clip: true
        spacing: Theme.spacingNormal
        model: lessons
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            objectName: "miniCatalogItem_" + model.planId
            width: list.width
            height: 68
            radius: Theme.radiusMedium
            color: Theme.surfaceColor
            border.color: Theme.lineColor
            Rectangle {
                id: number
                anchors { left: parent.left; leftMargin: Theme.contentMargin; verticalCenter: parent.verticalCenter }
                width: 32; height: 32; radius: 16
                color: Theme.mainColorLight
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.mainColor
                    text: index + 1
                }
            }
            Column {
                anchors { left: number.right; leftMargin: 14; right: actions.left; rightMargin: 12
                          verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingSmall
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontLarge
                    color: Theme.textColor
                    text: model.title
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontSmall
                    color: Theme.secondaryTextColor
                    text: model.startTime.substring(0, 16)
                          + (model.endTime !== "" ? " - " + model.endTime.substring(11, 16) : "")
                }
            }
            Row {
                id: actions
                anchors { right: parent.right; rightMargin: Theme.contentMargin; verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingNormal
                ZQButton {
                    objectName: "miniCoursewareButton_" + model.planId
                    secondary: true
                    text: view.catalogType === 1 ? "预习课件" : "课件"
                    onClicked: view.lookCourse(model.planId)
                }
                ZQButton {
                    objectName: "miniEnterButton_" + model.planId
                    text: view.catalogType === 1 ? "进入教室" : "查看回放"
                    onClicked: {
                        if (view.catalogType === 1)
                            view.enterRoom(model.planId, model.handleStatus, view.className, model.title);
                        else
                            view.chooseRecord(model.planId, model.handleStatus, view.className, model.title);
                    }
                }
            }
        }
    }

    ScreensEmptyState {
        objectName: "miniCatalogEmptyState"
        anchors.centerIn: list
        visible: !view.loading && lessons.count === 0
        icon: view.failed ? "icons/screens-error.svg" : "icons/mini-empty.svg"
        text: view.failed ? "目录没有加载出来" : (view.catalogType === 1 ? "暂无待上的课" : "暂无已上的课")
        actionText: view.failed ? "重新加载" : ""
        onActionClicked: view.load()
    }
    ZQSpinner {
        anchors.centerIn: list
        visible: view.loading
    }
}
