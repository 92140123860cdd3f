import QtQuick 2.9
import "Theme.js" as Theme

// The schedule: a week of days with a mark on lesson days, and the lessons
// of the chosen day.
Item {
    id: page
    objectName: "homePageView"
    property var lessonManager: null
    property bool isStudentUser: true
    property date selectedDate: new Date()
    property var days: ({})          // "yyyy-MM-dd" -> [lesson, ...]
    property bool loaded: false
    // A request runs: the answer ends it (lodingFinished), as does a time-out.
    property bool loading: false
    readonly property string selectedKey: Qt.formatDate(selectedDate, "yyyy-MM-dd")
    readonly property var selectedLessons: days[selectedKey] || []
    readonly property bool selectedIsToday: selectedKey === Qt.formatDate(new Date(), "yyyy-MM-dd")
    signal enteringLesson(string tipText)
    signal askForLeave(var lessonInfo)

    function weekStart(d) {
        var s = new Date(d.getFullYear(), d.getMonth(), d.getDate())
        var offset = (s.getDay() + 6) % 7   // Monday first
        s.setDate(s.getDate() - offset)
        return s
    }
    function dayOfWeek(i) {
        var s = weekStart(selectedDate)
        s.setDate(s.getDate() + i)
        return s
    }
    function moveDays(n) {
        var d = new Date(selectedDate.getFullYear(), selectedDate.getMonth(), selectedDate.getDate())
        d.setDate(d.getDate() + n)
        selectedDate = d
        refresh()
    }
    function refresh() {
        if (!lessonManager)
            return
        loading = true
        lessonManager.getStudentLessonInfo(Qt.formatDate(selectedDate, "yyyy-MM-dd"))
    }
    function fill(answer) {
        var data = answer && answer.data ? answer.data : {}
        var map = {}
        var list = data.days || []
        for (var i = 0; i < list.length; ++i)
            map[list[i].date] = list[i].lessons || []
        days = map
        loaded = true
    }

    Connections {
        target: page.lessonManager
        ignoreUnknownSignals: true
        function onLodingFinished() { page.loading = false }
        function onRequestTimerOut() { page.loading = false }
        function onStudentLessonInfoChanged(lessonInfo) { page.fill(lessonInfo) }
    }
    Component.onCompleted: refresh()

    Rectangle {
        id: weekBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.contentMargin
        height: 112
        radius: Theme.radiusMedium
        color: Theme.surfaceColor

        Text {
            id: monthText
            objectName: "monthTitle"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 12
            text: Qt.formatDate(page.selectedDate, "yyyy年M月")
            font.pixelSize: Theme.fontLarge
            font.bold: true
            color: Theme.textColor
        }
        Row {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            spacing: 8
            ZQButton { objectName: "previousWeek"; text: "‹ 上一周"; secondary: true; implicitHeight: 26; fontSize: Theme.fontSmall; onClicked: page.moveDays(-7) }
            ZQButton { objectName: "todayButton"; text: "今天"; secondary: true; implicitHeight: 26; implicitWidth: 56; fontSize: Theme.fontSmall
                       onClicked: { page.selectedDate = new Date(); page.refresh() } }
            ZQButton { objectName: "nextWeek"; text: "下一周 ›"; secondary: true; implicitHeight: 26; fontSize: Theme.fontSmall; onClicked: page.moveDays(7) }
        }
        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            height: 62
            Repeater {
                model: 7
                delegate: Rectangle {
                    readonly property date day: page.dayOfWeek(index)
                    readonly property string key: Qt.formatDate(day, "yyyy-MM-dd")
                    readonly property bool selected: key === page.selectedKey
                    readonly property bool isToday: key === Qt.formatDate(new Date(), "yyyy-MM-dd")
                    objectName: "day_" + key
                    width: parent.width / 7
                    height: parent.height
                    radius: Theme.radiusSmall
                    color: selected ? Theme.mainColor : "transparent"
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: isToday ? "今天" : ["周一", "周二", "周三", "周四", "周五", "周六", "周日"][index]
                            font.pixelSize: Theme.fontSmall
                            color: selected ? "white" : Theme.secondaryTextColor
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: day.getDate()
                            font.pixelSize: Theme.fontLarge
                            font.bold: true
                            color: selected ? "white" : (isToday ? Theme.mainColor : Theme.textColor)
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 6; height: 6; radius: 3
                            color: (page.days[key] || []).length > 0 ? (selected ? "white" : Theme.mainColor) : "transparent"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.selectedDate = day
                    }
                }
            }
        }
    }

    ListView {
        id: dayList
        objectName: "dayLessonList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: weekBar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: Theme.contentMargin
        clip: true
        spacing: Theme.spacingNormal
        model: page.selectedLessons
        delegate: ZQLessonInfo {
            width: dayList.width
            lesson: modelData
            isStudentUser: page.isStudentUser
            lessonManager: page.lessonManager
            onEnteringLesson: page.enteringLesson(tipText)
            onAskForLeave: page.askForLeave(lessonInfo)
        }
    }
    ZQLessonEmptyState {
        anchors.centerIn: dayList
        visible: page.loaded && page.selectedLessons.length === 0
        text: page.selectedIsToday ? "今天没有课程" : "这一天没有课程"
    }
    ZQSpinner {
        anchors.centerIn: parent
        visible: page.loading
    }
}
