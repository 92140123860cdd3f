import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// The student's own mini-lesson classes; choosing one opens its catalogue.
Item {
    id: view
    objectName: "miniMyClass"

    property var miniLessonManager: null
    // Loads the first time it becomes active.
    property bool active: false
    property bool loaded: false
    property bool loading: false
    property bool failed: false
    property bool waiting: false

    signal classChosen(var classInfo)

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function load() {
        if (!miniLessonManager)
            return;
        loading = true;
        failed = false;
        waiting = true;
        // The service always answers with every class at once.
        miniLessonManager.getMiniLessonMyLesson("1", "-1");
        waiting = false;
        loading = false;
        loaded = true;
    }

    function apply(answer) {
        classes.clear();
        var data = answer ? answer.data : undefined;
        if (!data || !data.list) {
            failed = true;
            return;
        }
        for (var i = 0; i < data.list.length; ++i) {
            var c = data.list[i];
            classes.append({ "classId": String(c.id), "title": c.title || c.className || "",
                             "startTime": c.startTime || "", "endTime": c.endTime || "",
                             "teacherName": c.teacherName || "" });
        }
    }

    onActiveChanged: if (active && !loaded) Qt.callLater(load)

    Connections {
        target: view.miniLessonManager
        ignoreUnknownSignals: true
        function onMyMiniLessonInfoChanged(lessonInfo) {
            if (view.waiting) {
                view.waiting = false;
                view.apply(lessonInfo);
            }
        }
    }

    ListModel { id: classes }

    ListView {
        id: list
        objectName: "miniMyClassList"
        anchors { fill: parent; leftMargin: Theme.pageMargin; rightMargin: Theme.pageMargin; bottomMargin: 12 }
        clip: true
        spacing: Theme.spacingNormal
        model: classes
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            objectName: "miniClass_" + model.classId
            width: list.width
            height: 72
            radius: Theme.radiusMedium
            color: Theme.surfaceColor
            border.color: classMouse.containsMouse ? Theme.mainColor : Theme.lineColor
            Image {
                id: classIcon
                anchors { left: parent.left; leftMargin: Theme.contentMargin; verticalCenter: parent.verticalCenter }
                width: 40; height: 40
                sourceSize.width: 40; sourceSize.height: 40
                source: "icons/mini-class.svg"
            }
            Column {
                anchors { left: classIcon.right; leftMargin: 14; right: enterText.left; rightMargin: 12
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
                    text: (model.startTime !== "" ? "开课时间：" + model.startTime.substring(0, 16) : "")
                          + (model.teacherName !== "" ? "    老师：" + model.teacherName : "")
                }
            }
            Text {
                id: enterText
                anchors { right: parent.right; rightMargin: Theme.contentMargin; verticalCenter: parent.verticalCenter }
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.mainColor
                text: "查看目录 ›"
            }
            MouseArea {
                id: classMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: view.classChosen(classes.get(index))
            }
        }
    }

    ScreensEmptyState {
        objectName: "miniMyClassEmptyState"
        anchors.centerIn: parent
        visible: view.loaded && !view.loading && classes.count === 0
        icon: view.failed ? "icons/screens-error.svg" : "icons/mini-empty.svg"
        text: view.failed ? "网络不太稳定，班级没有加载出来" : "你还没有加入小班课"
        actionText: view.failed ? "重新加载" : ""
        onActionClicked: view.load()
    }
    ZQSpinner {
        anchors.centerIn: parent
        visible: view.loading
    }
}
