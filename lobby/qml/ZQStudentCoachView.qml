import QtQuick 2.9
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// All lessons: filtered by subject, status and a keyword, ten to a page.
Item {
    id: page
    objectName: "studentCoachView"
    property var lessonManager: null
    property bool isStudentUser: true
    property int pageIndex: 1
    property int pageSize: 10
    property int total: 0
    property var lessons: []
    property bool loaded: false
    // A request runs: the answer ends it (lodingFinished), as does a time-out.
    property bool loading: false
    readonly property int pageCount: Math.max(1, Math.ceil(total / pageSize))
    signal enteringLesson(string tipText)
    signal askForLeave(var lessonInfo)

    function refresh() {
        if (!lessonManager)
            return
        loading = true
        var subjects = ["", "数学", "语文", "英语"]
        var statuses = ["", "0", "2"]
        lessonManager.getStudentLessonListInfo({
            "keywords": keyword.text, "pageIndex": pageIndex, "pageSize": pageSize,
            "querySubject": subjects[subjectBox.currentIndex], "queryStartDate": "", "queryEndDate": "",
            "queryStatus": statuses[statusBox.currentIndex], "queryPeriod": ""
        })
    }
    function search() { pageIndex = 1; refresh() }

    Connections {
        target: page.lessonManager
        ignoreUnknownSignals: true
        function onLodingFinished() { page.loading = false }
        function onRequestTimerOut() { page.loading = false }
        function onStudentLesonListInfoChanged(lessonInfo) {
            page.lessons = lessonInfo.list || []
            page.total = Number(lessonInfo.total || page.lessons.length)
            page.loaded = true
        }
    }
    Component.onCompleted: refresh()

    Rectangle {
        id: filters
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.contentMargin
        height: Theme.pageHeaderHeight
        radius: Theme.radiusMedium
        color: Theme.surfaceColor
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 12
            spacing: Theme.spacingNormal
            ComboBox { id: subjectBox; objectName: "subjectFilter"; width: 124; model: ["全部科目", "数学", "语文", "英语"]; onActivated: page.search() }
            ComboBox { id: statusBox; objectName: "statusFilter"; width: 124; model: ["全部状态", "未完成", "已完成"]; onActivated: page.search() }
            TextField { id: keyword; objectName: "keywordField"; width: 160; placeholderText: "搜索课程"; selectByMouse: true; onAccepted: page.search() }
            ZQButton { objectName: "searchButton"; text: "搜索"; anchors.verticalCenter: parent.verticalCenter; onClicked: page.search() }
        }
    }

    ListView {
        id: list
        objectName: "allLessonList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: filters.bottom
        anchors.bottom: pager.top
        anchors.margins: Theme.contentMargin
        clip: true
        spacing: Theme.spacingNormal
        model: page.lessons
        delegate: ZQLessonInfo {
            width: list.width
            lesson: modelData
            isStudentUser: page.isStudentUser
            lessonManager: page.lessonManager
            onEnteringLesson: page.enteringLesson(tipText)
            onAskForLeave: page.askForLeave(lessonInfo)
        }
    }
    ZQLessonEmptyState {
        anchors.centerIn: list
        visible: page.loaded && page.lessons.length === 0
        text: "没有找到课程"
    }

    Row {
        id: pager
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        height: Theme.bottomHeight - 8
        spacing: Theme.spacingLarge
        ZQButton { objectName: "previousPage"; text: "上一页"; secondary: true; implicitHeight: 28; enabled: page.pageIndex > 1
                   onClicked: { page.pageIndex -= 1; page.refresh() } }
        Text {
            objectName: "pageText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: page.pageIndex + " / " + page.pageCount
            font.pixelSize: Theme.fontNormal
            color: Theme.secondaryTextColor
        }
        ZQButton { objectName: "nextPage"; text: "下一页"; secondary: true; implicitHeight: 28; enabled: page.pageIndex < page.pageCount
                   onClicked: { page.pageIndex += 1; page.refresh() } }
    }
    ZQSpinner {
        anchors.centerIn: parent
        visible: page.loading
    }
}
