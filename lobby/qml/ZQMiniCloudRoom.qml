import QtQuick 2.12
import "Theme.js" as Theme

// Entering a mini lesson's cloud room: asks the service whether the lesson
// can be entered, then opens the room's web page.
Item {
    id: view
    objectName: "miniCloudRoom"
    visible: roomState !== ""

    property var miniLessonManager
    // "" hidden, "entering", "failed".
    property string roomState: ""
    property string title: ""
    property string failText: ""
    property string lastUrl: ""

    signal showMessage(string text)
    signal openWebPage(string url)

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function enter(planId, handleStatus, className, lessonTitle) {
        if (!miniLessonManager)
            return;
        title = lessonTitle;
        roomState = "entering";
        var answer = miniLessonManager.getEnterClass(planId, handleStatus);
        var ok = answer && String(answer.result).toLowerCase() === "success";
        if (!ok) {
            failText = answer && answer.message ? String(answer.message) : "暂时无法进入教室，请稍后重试";
            roomState = "failed";
            return;
        }
        lastUrl = miniLessonManager.getH5Url(planId, handleStatus, className, lessonTitle);
        // The room is the page itself: nothing more to show here.
        roomState = "";
        openWebPage(lastUrl);
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimColor
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 380)
        height: body.implicitHeight + 56
        radius: Theme.radiusLarge
        color: Theme.surfaceColor
        Column {
            id: body
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 14
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88; height: 88
                sourceSize.width: 88; sourceSize.height: 88
                source: view.roomState === "failed" ? "icons/screens-error.svg" : "icons/mini-cloudroom.svg"
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.family: view.fontFamily
                font.pixelSize: Theme.fontLarge
                font.bold: true
                color: Theme.textColor
                text: view.title
            }
            Text {
                objectName: "miniCloudRoomText"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: view.roomState === "failed" ? Theme.errorColor : Theme.secondaryTextColor
                text: view.roomState === "entering" ? "正在进入云教室…" : view.failText
            }
            ZQSpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.roomState === "entering"
            }
            ZQButton {
                objectName: "miniCloudRoomClose"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.roomState !== "entering"
                text: "知道了"
                onClicked: view.roomState = ""
            }
        }
    }
}
