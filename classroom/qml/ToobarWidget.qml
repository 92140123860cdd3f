import QtQuick 2.7
import "Theme.js" as Theme

// The left tool column. Every button sends its key through
// sigSendFunctionKey; the window decides what the key does.
Rectangle {
    id: toolbar
    objectName: "toobarWidget"
    property real heightRates: 1
    property int activeKey: 0          // the key whose pop-over is open (or the pointer)
    // The keys shown; the student's and the auditor's layouts show fewer.
    property var shownKeys: [1, 2, 3, 4, 5, 6, 7, 8, 9]
    signal sigSendFunctionKey(int keys)

    readonly property var tools: [
        { key: 1, icon: "pen", tip: qsTr("画笔 (颜色与粗细)") },
        { key: 2, icon: "eraser", tip: qsTr("橡皮擦 / 清屏") },
        { key: 3, icon: "emotion", tip: qsTr("表情") },
        { key: 4, icon: "picture", tip: qsTr("图片: 上传或截图") },
        { key: 5, icon: "shapes", tip: qsTr("图形") },
        { key: 6, icon: "network", tip: qsTr("网络检测与线路") },
        { key: 7, icon: "pointer", tip: qsTr("教鞭 (指针)") },
        { key: 8, icon: "undo", tip: qsTr("撤销 (Ctrl+Z)") },
        { key: 9, icon: "workorder", tip: qsTr("提交工单") }
    ]

    width: 52 * heightRates
    height: column.height + 16 * heightRates
    radius: Theme.radiusLarge
    color: Theme.barColor

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8 * toolbar.heightRates
        spacing: 6 * toolbar.heightRates
        Repeater {
            model: toolbar.tools
            ToolIconButton {
                objectName: "toolKey" + modelData.key
                visible: toolbar.shownKeys.indexOf(modelData.key) >= 0
                size: 40 * toolbar.heightRates
                icon: modelData.icon
                tip: modelData.tip
                active: toolbar.activeKey === modelData.key
                onClicked: toolbar.sigSendFunctionKey(modelData.key)
            }
        }
    }
}
