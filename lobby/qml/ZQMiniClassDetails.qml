import QtQuick 2.12
import QtQuick.Controls 2.12
import WebUrl 1.0
import "Theme.js" as Theme

// One mini-lesson course: cover, title, time, teacher and description, with
// the way to sign up (the service's order page).
Item {
    id: view
    objectName: "miniClassDetails"

    property var miniLessonManager: null
    property string courseId: ""
    property var course: null
    property bool loading: false
    property bool failed: false
    property bool waiting: false

    signal backRequested()
    signal showMessage(string text)
    signal openWebPage(string url)

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function load() {
        course = null;
        failed = false;
        if (!miniLessonManager || courseId === "")
            return;
        loading = true;
        waiting = true;
        miniLessonManager.getMiniLessonItemInfo(courseId);
        waiting = false;
        loading = false;
    }

    function value(key) {
        return course && course[key] !== undefined && course[key] !== null ? String(course[key]) : "";
    }

    function signUp() {
        if (typeof URL_MiniClassHomePage === "undefined" || URL_MiniClassHomePage === "") {
            showMessage("报名页面暂时无法打开");
            return;
        }
        var base = String(URL_MiniClassHomePage);
        openWebPage(base + (base.indexOf("?") >= 0 ? "&" : "?") + "courseId=" + courseId);
    }

    onCourseIdChanged: if (courseId !== "") Qt.callLater(load)

    Connections {
        target: view.miniLessonManager
        ignoreUnknownSignals: true
        function onStudentLesonListInfoChanged(lessonInfo) {
            if (!view.waiting)
                return;
            view.waiting = false;
            if (lessonInfo && lessonInfo.data && lessonInfo.data.title !== undefined)
                view.course = lessonInfo.data;
            else
                view.failed = true;
        }
    }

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
            objectName: "miniDetailsBack"
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: 4
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20
                sourceSize.width: Theme.iconSmall; sourceSize.height: Theme.iconSmall
                source: "icons/mini-back.svg"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                text: "返回课程列表"
            }
        }
        MouseArea {
            anchors.fill: back
            cursorShape: Qt.PointingHandCursor
            onClicked: view.backRequested()
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom
                  leftMargin: Theme.pageMargin; rightMargin: Theme.pageMargin; bottomMargin: 20 }
        radius: Theme.radiusLarge
        color: Theme.surfaceColor
        border.color: Theme.lineColor
        visible: view.course !== null

        Rectangle {
            id: coverBox
            anchors { left: parent.left; top: parent.top; margins: 20 }
            width: Math.min(parent.width * 0.42, (parent.height - 40) * 4 / 3)
            height: width * 3 / 4
            radius: Theme.radiusMedium
            color: Theme.mainColorLight
            clip: true
            Image {
                anchors.centerIn: parent
                width: 72; height: 72
                sourceSize.width: Theme.iconLarge; sourceSize.height: Theme.iconLarge
                source: "icons/mini-course.svg"
                visible: cover.status !== Image.Ready
            }
            Image {
                id: cover
                objectName: "coverImage"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: WebUrl.orEmpty(view.value("coverUrl"))
            }
        }
        Column {
            anchors { left: coverBox.right; leftMargin: Theme.pageMargin; right: parent.right; rightMargin: Theme.pageMargin
                      top: parent.top; topMargin: 24 }
            spacing: 14
            Text {
                objectName: "miniDetailsTitle"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontTitle
                font.bold: true
                color: Theme.textColor
                text: view.value("title")
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                text: "上课时间：" + view.value("startTime").substring(0, 16)
                      + (view.value("endTime") !== "" ? " - " + view.value("endTime").substring(11, 16) : "")
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                visible: view.value("teacherName") !== ""
                text: "主讲老师：" + view.value("teacherName")
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.textColor
                visible: text !== ""
                text: view.value("description") || view.value("introduce")
            }
            ZQButton {
                objectName: "miniSignUpButton"
                text: "立即报名"
                onClicked: view.signUp()
            }
        }
    }

    ScreensEmptyState {
        anchors.centerIn: parent
        visible: view.failed
        icon: "icons/screens-error.svg"
        text: "课程详情没有加载出来"
        actionText: "重新加载"
        onActionClicked: view.load()
    }
    ZQSpinner {
        anchors.centerIn: parent
        visible: view.loading
    }
}
