import QtQuick 2.12
import "Theme.js" as Theme

// For a lesson already held: watch its recording in the cloud room, or look
// through its courseware in the classroom program.
Item {
    id: view
    objectName: "miniRecordChoice"
    visible: shown

    property var miniLessonManager
    property bool shown: false
    property string planId: ""
    property string handleStatus: ""
    property string className: ""
    property string title: ""

    signal replayChosen(string planId, string handleStatus, string className, string title)
    signal showMessage(string text)

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())

    function open(plan, status, name, lessonTitle) {
        planId = plan;
        handleStatus = status;
        className = name;
        title = lessonTitle;
        shown = true;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrimColor
        MouseArea {
            anchors.fill: parent
            onClicked: view.shown = false
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        height: body.implicitHeight + 56
        radius: Theme.radiusLarge
        color: Theme.surfaceColor
        MouseArea { anchors.fill: parent }
        Column {
            id: body
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 18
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
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                text: "你想怎样回顾这节课？"
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingLarge
                ZQButton {
                    objectName: "miniRecordCourseware"
                    secondary: true
                    text: "查看课件"
                    onClicked: {
                        view.shown = false;
                        if (view.miniLessonManager) {
                            view.miniLessonManager.getLookCourse(view.planId);
                            view.showMessage("正在打开课件…");
                        }
                    }
                }
                ZQButton {
                    objectName: "miniRecordReplay"
                    text: "观看回放"
                    onClicked: {
                        view.shown = false;
                        view.replayChosen(view.planId, view.handleStatus, view.className, view.title);
                    }
                }
            }
        }
    }
}
