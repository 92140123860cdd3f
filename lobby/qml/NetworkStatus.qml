import QtQuick 2.7
import QtQuick.Controls 2.2
import PingThreadManagerAdapter 1.0

// The lobby's network status: the delay to the service (every 5 s), the
// connection type, and on demand the devices on the local network and the
// delay to the router.
Item {
    id: root
    property int netStatus: -1          // 3 good, 2 fair, 1 poor, 0 no answer; -1 not yet
    property int netValue: 0
    property int internetStatus: 0      // 3 wireless, 4 cable
    property int deviceCount: -1
    property int routingStatus: -1
    property int routingValue: 0
    property bool scanning: false

    readonly property var gradeTexts: ["无响应", "差", "一般", "良好"]
    readonly property var gradeColors: ["#e0312f", "#e0312f", "#f5a623", "#2fb44a"]

    width: statusColumn.width
    height: statusColumn.height

    PingThreadManagerAdapter {
        id: networkCheck
        onSigCurrentNetworkStatus: function(netStatus, netValue) {
            root.netStatus = netStatus
            root.netValue = netValue
        }
        onSigCurrentInternetStatus: function(internetStatus) { root.internetStatus = internetStatus }
        onSigWifiDeviceCount: function(count) {
            root.deviceCount = count
            root.scanning = false
        }
        onSigCurrentRoutingValue: function(netStatus, routingValue) {
            root.routingStatus = netStatus
            root.routingValue = routingValue
        }
        Component.onCompleted: getCurrentInternetStatus()
    }

    Column {
        id: statusColumn
        spacing: 6
        Row {
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: root.netStatus < 0 ? "#bbbbbb" : root.gradeColors[root.netStatus]
            }
            Text {
                objectName: "networkDelayText"
                text: root.netStatus < 0 ? qsTr("网络检测中...")
                                         : qsTr("网络") + root.gradeTexts[root.netStatus]
                                           + (root.netStatus > 0 ? "  " + root.netValue + "ms" : "")
                      + (root.internetStatus === 3 ? qsTr("  (无线)") : root.internetStatus === 4 ? qsTr("  (有线)") : "")
                font.pixelSize: 14
                color: "#333"
            }
        }
        Row {
            spacing: 8
            Button {
                text: root.scanning ? qsTr("检测中...") : qsTr("网络诊断")
                enabled: !root.scanning
                onClicked: {
                    root.scanning = true
                    networkCheck.getRoutingDeviceNumber()
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.deviceCount >= 0
                text: qsTr("局域网设备: ") + root.deviceCount
                      + (root.routingStatus >= 0 ? qsTr("  路由器: ") + root.gradeTexts[root.routingStatus]
                                                   + (root.routingStatus > 0 ? " " + root.routingValue + "ms" : "") : "")
                font.pixelSize: 14
                color: "#333"
            }
        }
    }
}
