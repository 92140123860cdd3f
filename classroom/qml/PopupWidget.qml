import QtQuick 2.7
import QtQuick.Controls 2.2
import "Theme.js" as Theme
import "PromptRouting.js" as Routing

// The prompt layer over the whole window: one prompt view at a time, chosen
// by the board's prompt codes through PromptRouting.js, and short notices
// (toasts) that go away by themselves.
Item {
    id: popup
    objectName: "popupWidget"
    property var board: null
    property var channel: null           // ExternalCallChanncel, to leave the room
    property real heightRates: 1
    // The window's close button: it stays usable over the dimmed window, so
    // the student can always leave, whatever view is open.
    property Item exitButton: null

    property string currentView: ""      // "" when no view is open
    property string viewText: ""
    property string switchState: ""      // server switch: switching / success / fail
    property int evaluationStars: 0

    // Asks the window to act on a code's action (sync, video column...).
    signal action(string action, string code, string link)
    signal clearConfirmed()
    signal exitConfirmed()

    visible: currentView !== "" || toast.visible
    z: 1000

    // Shows the view for a prompt code unless a blocking view keeps it out;
    // returns the routing result.
    function handlePrompt(code) {
        var r = Routing.route(currentView, code)
        if (r.blocked)
            return r
        if (r.view !== "")
            show(r.view, r.text, r.state)
        if (r.action !== "" && r.action !== "ignore")
            action(r.action, code, r.link)
        return r
    }
    function show(view, text, state) {
        replacedView = null
        currentView = view
        viewText = text || ""
        switchState = state || ""
        if (view === "autoChangeIp" && state === "success")
            switchSuccessTimer.restart()
    }
    function close() {
        currentView = ""
        viewText = ""
        switchState = ""
    }
    // The leave confirmation; a view it covers comes back when the student
    // stays.
    property var replacedView: null
    function askExit() {
        if (currentView === "exitConfirm")
            return
        var before = currentView !== "" ? { view: currentView, text: viewText, state: switchState } : null
        show("exitConfirm")
        replacedView = before
    }
    function stay() {
        var before = replacedView
        close()
        if (before)
            show(before.view, before.text, before.state)
    }
    // Closes the view only when it is the one named.
    function closeView(view) {
        if (replacedView && replacedView.view === view)
            replacedView = null
        if (currentView === view)
            close()
    }
    function showToast(text) {
        toastText.text = text
        toast.visible = true
        toastTimer.restart()
    }

    Timer {
        id: switchSuccessTimer
        interval: 1500
        onTriggered: popup.closeView("autoChangeIp")
    }

    // What every view shows: title, text, note, and its buttons as
    // [label, answer] pairs handled by answer().
    readonly property var views: ({
        "loginError": { title: qsTr("进入教室失败"), text: qsTr("登录教室失败，请退出后重新进入"),
                        buttons: [[qsTr("退出教室"), "exit"]] },
        "waiting": { title: "", text: "", busy: true, buttons: [] },
        "continueLesson": { title: qsTr("继续上课"), text: qsTr("课程正在进行中，点击继续上课"),
                            buttons: [[qsTr("继续上课"), "close"]] },
        "startLesson": { title: qsTr("开始上课"), text: qsTr("老师已进入教室，准备开始上课"),
                         buttons: [[qsTr("开始上课"), "start"]] },
        "pageRequest": { title: qsTr("翻页申请"), text: qsTr("对方申请翻页权限，是否同意？"),
                         buttons: [[qsTr("拒绝"), "pageNo"], [qsTr("同意"), "pageYes"]] },
        "leaveRequest": { title: qsTr("退出申请"), text: qsTr("对方申请退出教室，是否同意？"),
                          buttons: [[qsTr("拒绝"), "leaveNo"], [qsTr("同意"), "leaveYes"]] },
        "secondStudent": { title: qsTr("进入申请"), text: qsTr("又有一位学生申请进入教室，是否同意？"),
                           buttons: [[qsTr("拒绝"), "enterNo"], [qsTr("同意"), "enterYes"]] },
        "clearConfirm": { title: qsTr("清屏"), text: qsTr("确定清除本页的所有笔迹吗？"),
                          buttons: [[qsTr("取消"), "close"], [qsTr("清屏"), "clear"]] },
        "endLessonRequest": { title: qsTr("结束课程"), text: qsTr("老师申请结束本节课，是否同意？"),
                              buttons: [[qsTr("继续上课"), "endNo"], [qsTr("同意结束"), "endYes"]] },
        "evaluation": { title: qsTr("课程已结束"), text: qsTr("老师已结束本节课，请为本节课评价"),
                        stars: true, buttons: [[qsTr("退出教室"), "exit"]] },
        "forcedOut": { title: qsTr("提示"), text: "", buttons: [[qsTr("退出教室"), "exit"]] },
        "autoChangeIp": { title: qsTr("切换线路"), text: "", busy: true, buttons: [] },
        "exitConfirm": { title: qsTr("退出教室"), text: qsTr("确定要退出教室吗？"),
                         buttons: [[qsTr("取消"), "close"], [qsTr("退出"), "exit"]] }
    })
    readonly property var viewInfo: views[currentView] || ({ title: "", text: "", buttons: [] })
    readonly property string shownText: {
        if (currentView === "autoChangeIp")
            return switchState === "success" ? qsTr("线路切换成功")
                 : switchState === "fail" ? qsTr("线路切换失败，请检查网络后重试")
                 : qsTr("网络不稳定，正在为您切换线路...")
        return viewText !== "" && currentView !== "startLesson" ? viewText : (viewInfo.text || "")
    }

    function answer(key) {
        switch (key) {
        case "close": if (currentView === "exitConfirm") stay(); else close(); break
        case "start": if (board) board.startClassBegin(); close(); break
        case "pageYes": case "pageNo": if (board) board.handlePageRequest(key === "pageYes"); close(); break
        case "leaveYes": case "leaveNo": if (board) board.handlLeaveClassroom(key === "leaveYes"); close(); break
        case "enterYes": case "enterNo": if (board) board.handlEnterClassroom(key === "enterYes"); close(); break
        case "endYes": case "endNo": if (board) board.agreeEndLesson(key === "endYes" ? 1 : 0); close(); break
        case "clear": close(); clearConfirmed(); break
        case "exit": exitConfirmed(); break
        }
    }

    // Dims the window and swallows its clicks while a view is open.
    Rectangle {
        anchors.fill: parent
        visible: popup.currentView !== ""
        color: Theme.overlayColor
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: function(mouse) {
                var button = popup.exitButton
                if (button && button.visible && popup.currentView !== "exitConfirm"
                        && button.contains(button.mapFromItem(this, mouse.x, mouse.y)))
                    popup.askExit()
            }
        }
    }

    Rectangle {
        id: card
        objectName: "promptView"
        property string view: popup.currentView
        visible: popup.currentView !== ""
        anchors.centerIn: parent
        width: Math.max(340 * popup.heightRates, cardColumn.implicitWidth + 48 * popup.heightRates)
        height: cardColumn.implicitHeight + 48 * popup.heightRates
        radius: 10
        color: Theme.popoverColor

        Column {
            id: cardColumn
            anchors.centerIn: parent
            width: parent.width - 48 * popup.heightRates
            spacing: 14 * popup.heightRates

            Text {
                objectName: "promptTitle"
                textFormat: Text.PlainText
                visible: text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: popup.viewInfo.title || ""
                color: Theme.textColor
                font.pixelSize: Theme.fontTitle * popup.heightRates
                font.bold: true
            }
            BusyIndicator {
                visible: popup.viewInfo.busy === true && popup.switchState !== "fail" && popup.switchState !== "success"
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40 * popup.heightRates
                height: width
            }
            Text {
                objectName: "promptText"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: popup.shownText
                color: popup.switchState === "fail" ? Theme.errorColor : Theme.textColor
                font.pixelSize: Theme.fontLarge * popup.heightRates
            }
            Text {
                objectName: "promptNote"
                textFormat: Text.PlainText
                visible: popup.currentView === "startLesson" && popup.viewText !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: popup.viewText
                color: Theme.accentColor
                font.pixelSize: Theme.fontSmall * popup.heightRates
            }
            Row {
                visible: popup.viewInfo.stars === true
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingTight
                Repeater {
                    model: 5
                    Text {
                        textFormat: Text.PlainText
                        text: index < popup.evaluationStars ? "★" : "☆"
                        color: Theme.accentColor
                        font.pixelSize: 28 * popup.heightRates
                        MouseArea { anchors.fill: parent; onClicked: popup.evaluationStars = index + 1 }
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16 * popup.heightRates
                Repeater {
                    model: popup.currentView === "autoChangeIp" && popup.switchState === "fail"
                           ? [[qsTr("关闭"), "close"]] : (popup.viewInfo.buttons || [])
                    Button {
                        objectName: "promptButton_" + modelData[1]
                        text: modelData[0]
                        highlighted: index === (popup.viewInfo.buttons || []).length - 1
                        palette.dark: Theme.accentColor
                        font.pixelSize: Theme.fontNormal * popup.heightRates
                        onClicked: popup.answer(modelData[1])
                    }
                }
            }
        }
    }

    Rectangle {
        id: toast
        objectName: "toast"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.2
        width: toastText.implicitWidth + 40 * popup.heightRates
        height: 40 * popup.heightRates
        radius: height / 2
        color: "#dd2b2f36"
        property alias text: toastText.text
        Text {
            id: toastText
            objectName: "toastText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: "#ffffff"
            font.pixelSize: Theme.fontNormal * popup.heightRates
        }
        Timer {
            id: toastTimer
            interval: 2500
            onTriggered: toast.visible = false
        }
    }
}
