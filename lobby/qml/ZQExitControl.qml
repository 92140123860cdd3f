import QtQuick 2.9
import "Theme.js" as Theme

// The account menu: sign out, switch between student and parent, exit.
Rectangle {
    id: menu
    objectName: "exitControl"
    property bool isStudentUser: true
    signal signOut()
    signal switchRole()
    signal exitProgram()
    signal changePassword()
    signal testDevices()
    signal uploadLog()

    visible: false
    z: 90
    width: 150
    height: entries.height + 12
    radius: Theme.radiusSmall
    color: Theme.surfaceColor
    border.color: Theme.lineColor

    function toggle() { visible = !visible }

    Column {
        id: entries
        anchors.centerIn: parent
        width: parent.width - 12
        Repeater {
            model: [
                { "name": "changePassword", "text": "修改密码" },
                { "name": "testDevices", "text": "设备检测" },
                { "name": "switchRole", "text": menu.isStudentUser ? "切换为家长" : "切换为学生" },
                { "name": "uploadLog", "text": "上传日志" },
                { "name": "signOut", "text": "退出登录" },
                { "name": "exitProgram", "text": "退出程序" }
            ]
            delegate: Rectangle {
                objectName: "menu_" + modelData.name
                width: entries.width
                height: 34
                radius: 4
                color: hover.containsMouse ? Theme.mainColorLight : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    text: modelData.text
                    font.pixelSize: Theme.fontNormal
                    color: hover.containsMouse ? Theme.mainColor : Theme.textColor
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: { menu.visible = false; menu[modelData.name]() }
                }
            }
        }
    }
}
