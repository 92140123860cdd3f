import QtQuick 2.7
import QtQuick.Window 2.2
import CurriculumData 1.0

Window {
    id: root
    visible: true
    x: fullWidthX
    y: fullHeightY
    width: fullWidth
    height: fullHeight
    title: curriculum.curriculumName
    color: "#f4f6f8"

    CurriculumData { id: curriculum }

    Column {
        anchors.centerIn: parent
        spacing: 12 * fullHeight / 900

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: curriculum.curriculumName
            font.pixelSize: 36 * fullHeight / 900
            font.bold: true
            color: "#222"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: curriculum.startToEndTime + "  (" + curriculum.courseTimeTotalLength + " min)"
            font.pixelSize: 20 * fullHeight / 900
            color: "#555"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Teacher: ") + curriculum.getUserInfo("0").userName
            font.pixelSize: 20 * fullHeight / 900
            color: "#333"
        }
        Repeater {
            model: curriculum.listAllUserId.slice(1)
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Student: ") + curriculum.getUserName(modelData)
                      + " (" + curriculum.getUserType(modelData) + ")"
                font.pixelSize: 20 * fullHeight / 900
                color: "#333"
            }
        }
    }
}
