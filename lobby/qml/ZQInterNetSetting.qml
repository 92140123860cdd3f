import QtQuick 2.9
import "Theme.js" as Theme

// The four environments; the chosen one is written and the lobby restarts.
ZQDialogFrame {
    id: view
    objectName: "interNetSetting"
    property var remindManager: null
    property int currentType: 1
    property string currentStage: ""
    cardWidth: 340
    cardHeight: 300
    title: "切换环境"

    function show() {
        open()
        if (remindManager)
            remindManager.getCurrentStage()
    }

    Connections {
        target: view.remindManager
        ignoreUnknownSignals: true
        function onSigStageInfo(netType, stageInfo) {
            view.currentType = netType
            view.currentStage = stageInfo
        }
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 52
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 48
        spacing: Theme.spacingSmall
        Repeater {
            model: [
                { "label": "正式环境", "type": 1, "stage": "" },
                { "label": "Stage", "type": 0, "stage": "stage-" },
                { "label": "Pre", "type": 0, "stage": "pre-" },
                { "label": "Dev", "type": 0, "stage": "dev-" }
            ]
            delegate: Rectangle {
                property bool current: view.currentStage === modelData.stage
                objectName: "stage_" + (modelData.stage === "" ? "formal" : modelData.stage.replace("-", ""))
                width: parent.width
                height: 40
                radius: 4
                color: current ? Theme.mainColorLight : (hover.containsMouse ? Theme.backgroundColor : "transparent")
                border.color: current ? Theme.mainColor : Theme.lineColor
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.contentMargin
                    text: modelData.label
                    font.pixelSize: Theme.fontNormal
                    color: parent.current ? Theme.mainColor : Theme.textColor
                }
                Text {
                    visible: parent.current
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.contentMargin
                    text: "当前"
                    font.pixelSize: Theme.fontSmall
                    color: Theme.mainColor
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        view.close()
                        if (view.remindManager)
                            view.remindManager.updateStage(modelData.type, modelData.stage)
                    }
                }
            }
        }
    }
    ZQButton {
        text: "取消"
        secondary: true
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: view.close()
    }
}
