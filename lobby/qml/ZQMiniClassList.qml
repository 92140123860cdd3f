import QtQuick 2.12
import QtQuick.Controls 2.12
import WebUrl 1.0
import "Theme.js" as Theme

// Mini lessons: the course list with a course's details, the student's own
// classes with their catalogue, and from there the cloud room (the web page
// that runs a mini lesson), the courseware and the recordings.
Item {
    id: view
    objectName: "miniClassList"

    property string userId
    property string token
    property var miniLessonManager: null

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()

    // 0 all courses, 1 my classes.
    property int tab: 0
    property string detailCourseId: ""
    property var catalogClass: null
    property bool loading: false
    property bool failed: false
    property bool waitingForList: false

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function loadCourses() {
        if (!miniLessonManager)
            return;
        loading = true;
        failed = false;
        waitingForList = true;
        miniLessonManager.getMiniLessonList("1", "50");
        waitingForList = false;
        loading = false;
    }

    // The window calls this when the page is shown again: back to the lists.
    function refresh() {
        detailCourseId = "";
        catalogClass = null;
        loadCourses();
        if (tab === 1)
            myClasses.load();
    }

    function applyCourses(answer) {
        courses.clear();
        var data = answer ? answer.data : undefined;
        if (!data || !data.list) {
            failed = true;
            return;
        }
        for (var i = 0; i < data.list.length; ++i) {
            var c = data.list[i];
            courses.append({ "courseId": String(c.id), "title": c.title || "",
                             "startTime": c.startTime || "", "endTime": c.endTime || "",
                             "teacherName": c.teacherName || "", "coverUrl": c.coverUrl || "" });
        }
    }

    function openCourse(courseId) {
        detailCourseId = courseId;
    }

    function openOrders() {
        if (typeof URL_MiniClassOrderList === "undefined" || URL_MiniClassOrderList === "") {
            showMessage("订单页面暂时无法打开");
            return;
        }
        var base = String(URL_MiniClassOrderList);
        openWebPage(base + (base.indexOf("?") >= 0 ? "&" : "?") + "token=" + token);
    }

    // "yyyy-MM-dd hh:mm:ss" start and end -> "MM-dd hh:mm-hh:mm".
    function timeRange(start, end) {
        if (!start)
            return "";
        var text = start.substring(5, 16);
        if (end)
            text += "-" + end.substring(11, 16);
        return text;
    }

    Connections {
        target: view.miniLessonManager
        ignoreUnknownSignals: true
        function onStudentLessonInfoChanged(lessonInfo) {
            if (view.waitingForList) {
                view.waitingForList = false;
                view.applyCourses(lessonInfo);
            }
        }
    }

    Component.onCompleted: Qt.callLater(loadCourses)

    ListModel { id: courses }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColor
    }

    // Tabs.
    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.pageHeaderHeight
        visible: view.detailCourseId === "" && view.catalogClass === null
        Row {
            anchors { left: parent.left; leftMargin: Theme.pageMargin; verticalCenter: parent.verticalCenter }
            spacing: 28
            Repeater {
                model: ["全部小班课", "我的班级"]
                delegate: Item {
                    objectName: "miniTab_" + index
                    width: tabText.implicitWidth
                    height: 40
                    Text {
                        id: tabText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.bold: view.tab === index
                        color: view.tab === index ? Theme.mainColor : Theme.secondaryTextColor
                        text: modelData
                    }
                    Rectangle {
                        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                        width: 24
                        height: 3
                        radius: 1.5
                        color: Theme.mainColor
                        visible: view.tab === index
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.tab = index
                    }
                }
            }
        }
        ZQButton {
            objectName: "miniOrdersButton"
            anchors { right: parent.right; rightMargin: Theme.pageMargin; verticalCenter: parent.verticalCenter }
            secondary: true
            text: "我的订单"
            onClicked: view.openOrders()
        }
    }

    // All courses, as cards.
    Item {
        id: courseArea
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: view.tab === 0 && view.detailCourseId === ""

        GridView {
            id: grid
            objectName: "miniCourseGrid"
            anchors { fill: parent; leftMargin: Theme.pageMargin; rightMargin: 8; topMargin: 4; bottomMargin: 12 }
            clip: true
            model: courses
            cellWidth: Math.max(200, Math.floor(width / Math.max(1, Math.floor(width / 240))))
            cellHeight: 250
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    objectName: "miniCourse_" + model.courseId
                    anchors { fill: parent; rightMargin: Theme.contentMargin; bottomMargin: 16 }
                    radius: Theme.radiusMedium
                    color: Theme.surfaceColor
                    border.color: courseMouse.containsMouse ? Theme.mainColor : Theme.lineColor
                    clip: true
                    Rectangle {
                        id: coverBox
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                        height: parent.height * 0.52
                        radius: Theme.radiusSmall
                        clip: true
                        color: Theme.mainColorLight
                        Image {
                            anchors.centerIn: parent
                            width: 64; height: 64
                            sourceSize.width: 64; sourceSize.height: 64
                            source: "icons/mini-course.svg"
                            visible: cover.status !== Image.Ready
                        }
                        Image {
                            id: cover
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            source: WebUrl.orEmpty(model.coverUrl)
                        }
                    }
                    Column {
                        anchors { left: parent.left; right: parent.right; top: coverBox.bottom; margins: 12 }
                        spacing: Theme.spacingSmall
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            font.family: view.fontFamily
                            font.pixelSize: Theme.fontLarge
                            font.bold: true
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
                            text: view.timeRange(model.startTime, model.endTime)
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            font.family: view.fontFamily
                            font.pixelSize: Theme.fontSmall
                            color: Theme.hintTextColor
                            text: model.teacherName !== "" ? "主讲老师：" + model.teacherName : ""
                        }
                    }
                    MouseArea {
                        id: courseMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.openCourse(model.courseId)
                    }
                }
            }
        }

        ScreensEmptyState {
            objectName: "miniCourseEmptyState"
            anchors.centerIn: parent
            visible: !view.loading && courses.count === 0
            icon: view.failed ? "icons/screens-error.svg" : "icons/mini-empty.svg"
            text: view.failed ? "网络不太稳定，课程没有加载出来" : "暂无小班课"
            actionText: view.failed ? "重新加载" : ""
            onActionClicked: view.loadCourses()
        }
        ZQSpinner {
            anchors.centerIn: parent
            visible: view.loading
        }
    }

    ZQMiniMyClass {
        id: myClasses
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: view.tab === 1 && view.catalogClass === null
        active: view.tab === 1
        miniLessonManager: view.miniLessonManager
        onClassChosen: view.catalogClass = classInfo
    }

    ZQMiniClassDetails {
        anchors.fill: parent
        visible: view.detailCourseId !== ""
        courseId: view.detailCourseId
        miniLessonManager: view.miniLessonManager
        onBackRequested: view.detailCourseId = ""
        onShowMessage: view.showMessage(text)
        onOpenWebPage: view.openWebPage(url)
    }

    ZQMiniClassCatalog {
        anchors.fill: parent
        visible: view.catalogClass !== null
        classInfo: view.catalogClass
        miniLessonManager: view.miniLessonManager
        onBackRequested: view.catalogClass = null
        onEnterRoom: cloudRoom.enter(planId, handleStatus, className, title)
        onChooseRecord: recordChoice.open(planId, handleStatus, className, title)
        onShowMessage: view.showMessage(text)
    }

    ZQMiniCloudRoom {
        id: cloudRoom
        anchors.fill: parent
        miniLessonManager: view.miniLessonManager
        onShowMessage: view.showMessage(text)
        onOpenWebPage: view.openWebPage(url)
    }

    ZQMiniRecordChoice {
        id: recordChoice
        anchors.fill: parent
        miniLessonManager: view.miniLessonManager
        onReplayChosen: cloudRoom.enter(planId, handleStatus, className, title)
        onShowMessage: view.showMessage(text)
    }
}
