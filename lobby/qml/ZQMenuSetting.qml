import QtQuick 2.9
import "Theme.js" as Theme

// The network state in the title bar: signal bars and delay to the service
// (grade 3 good, 2 fair, 1 poor, 0 no answer, -1 not measured yet) and the
// connection type (3 wireless, 4 cable).
Item {
    id: indicator
    objectName: "networkIndicator"
    property int netStatus: -1
    property int netValue: 0
    property int internetStatus: 0
    // False when the installation sets up no delay check: nothing will be measured.
    property bool checkSetUp: true
    property color textColor: "white"
    readonly property var gradeTexts: ["无响应", "差", "一般", "良好"]
    readonly property var gradeColors: ["#ff4d4f", "#ff4d4f", "#ffc53d", "#52c41a"]
    readonly property string statusText: !checkSetUp ? "网络检测未设置"
                                          : netStatus < 0 ? "检测中"
                                          : gradeTexts[netStatus] + (netStatus > 0 ? " " + netValue + "ms" : "")
    signal clicked()

    implicitWidth: row.width
    implicitHeight: 24

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall
        Image {
            objectName: "connectionTypeIcon"
            visible: indicator.internetStatus === 3 || indicator.internetStatus === 4
            source: indicator.internetStatus === 3 ? "icons/wifi.svg" : "icons/wired.svg"
            sourceSize.width: 18
            sourceSize.height: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Repeater {
                model: 3
                Rectangle {
                    width: 4
                    height: 6 + index * 4
                    anchors.bottom: parent.bottom
                    radius: 1
                    color: indicator.netStatus > index ? indicator.gradeColors[indicator.netStatus] : "#66ffffff"
                }
            }
        }
        Text {
            objectName: "networkStatusText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: indicator.statusText
            font.pixelSize: Theme.fontSmall
            color: indicator.textColor
        }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: indicator.clicked() }
}
