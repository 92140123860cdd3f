import QtQuick 2.9
import "Theme.js" as Theme

// One lesson as a card with its actions: enter (or listen in), watch the
// recording, look at the courseware, ask for leave.
Rectangle {
    id: card
    property var lesson: ({})
    property bool isStudentUser: true
    property var lessonManager
    signal enteringLesson(string tipText)
    signal askForLeave(var lessonInfo)

    readonly property bool finished: Number(lesson.status || 0) === 2
    readonly property bool hasRecord: Number(lesson.hasRecord || 0) === 1
    readonly property bool started: {
        var start = Date.fromLocaleString(Qt.locale(), String(lesson.startTime || ""), "yyyy-MM-dd hh:mm:ss")
        return !isNaN(start.getTime()) && start.getTime() <= new Date().getTime()
    }
    readonly property string mainButtonText: (hasRecord || finished) ? "查看录播"
                                                                     : (isStudentUser ? "进入教室" : "进入旁听")
    readonly property string statusText: finished ? "已结束" : (started ? "上课中" : "未开始")

    objectName: "lessonCard_" + (lesson.lessonId || "")
    implicitHeight: 96
    radius: Theme.radiusSmall
    color: Theme.surfaceColor
    border.color: Theme.lineColor

    // The student flag goes to the lesson manager whenever it changes after the card exists.
    onIsStudentUserChanged: if (lessonManager) lessonManager.setUserType(isStudentUser)

    function timeOf(text) { return String(text || "").substring(11, 16) }

    function mainAction() {
        if (!lessonManager)
            return
        if (hasRecord || finished) {
            lessonManager.getRepeatPlayer({ "lessonId": lesson.lessonId, "startTime": lesson.startTime,
                                            "subject": lesson.subject, "name": lesson.teacherName })
            return
        }
        enteringLesson(isStudentUser ? "正在进入教室..." : "正在进入旁听...")
        lessonManager.lessonType = lesson.lessonType ? String(lesson.lessonType) : "A"
        lessonManager.getEnterClass(String(lesson.lessonId))
    }
    function lookCourse() {
        if (lessonManager)
            lessonManager.getLookCourse({ "lessonId": Number(lesson.lessonId), "lessonStatus": hasRecord ? 1 : 0 })
    }

    Rectangle {
        id: timeBlock
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 1
        width: 92
        radius: Theme.radiusSmall
        color: card.finished ? "#f2f2f2" : Theme.mainColorLight
        Column {
            anchors.centerIn: parent
            spacing: 4
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.timeOf(card.lesson.startTime)
                font.pixelSize: Theme.fontTitle
                font.bold: true
                color: card.finished ? Theme.hintTextColor : Theme.mainColor
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "至 " + card.timeOf(card.lesson.endTime)
                font.pixelSize: Theme.fontSmall
                color: Theme.secondaryTextColor
            }
        }
    }

    Column {
        anchors.left: timeBlock.right
        anchors.leftMargin: Theme.contentMargin
        anchors.right: buttons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall
        Row {
            spacing: 8
            Text {
                objectName: "lessonTitle"
                textFormat: Text.PlainText
                text: card.lesson.title || card.lesson.subject || ""
                font.pixelSize: Theme.fontLarge
                font.bold: true
                color: Theme.textColor
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: statusLabel.implicitWidth + 12
                height: 20
                radius: Theme.radiusLarge
                color: card.finished ? "#eeeeee" : (card.started ? Theme.mainColor : Theme.mainColorLight)
                Text {
                    id: statusLabel
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: card.statusText
                    font.pixelSize: 11
                    color: card.finished ? Theme.secondaryTextColor : (card.started ? "white" : Theme.mainColor)
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            text: "老师：" + (card.lesson.teacherName || "") + "    " + String(card.lesson.startTime || "").substring(0, 10)
                  + "    编号 " + (card.lesson.lessonId || "")
            font.pixelSize: Theme.fontSmall
            color: Theme.secondaryTextColor
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: Theme.contentMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingNormal
        ZQButton {
            objectName: "leaveButton"
            visible: card.isStudentUser && !card.finished && !card.started
            secondary: true
            text: "请假"
            implicitWidth: 64
            onClicked: card.askForLeave(card.lesson)
        }
        ZQButton {
            objectName: "coursewareButton"
            secondary: true
            text: "查看课件"
            onClicked: card.lookCourse()
        }
        ZQButton {
            objectName: "mainLessonButton"
            text: card.mainButtonText
            onClicked: card.mainAction()
        }
    }
}
