import QtQuick 2.7
import QtQuick.Window 2.2

Window {
    id: root
    visible: true
    width: 960
    height: 600
    title: "学生端V" + appversion
    color: "#f4f6f8"

    LessonPanel {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: networkStatus.top
        anchors.topMargin: 110
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "学生端V" + appversion
            font.pixelSize: 32
            font.bold: true
            color: "#222"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: isStageEnvironment ? qsTr("Test environment") : qsTr("Production")
            font.pixelSize: 16
            color: "#666"
        }
    }

    NetworkStatus {
        id: networkStatus
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
