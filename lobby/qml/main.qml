import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import ZQAccountManagerAdapter 1.0
import ZQMassgeRemindManager 1.0
import ZQLessonManagerAdapter 1.0
import ZQMiniLessonManager 1.0
import PingThreadManagerAdapter 1.0
import "Theme.js" as Theme

// The lobby: one frameless window that moves between the update screen, the
// login screen and the main screen (title bar, navigation column, one page
// per navigation entry), with the sign-in flows and the shared dialogs.
Window {
    id: root
    objectName: "lobbyWindow"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: true
    color: Theme.backgroundColor
    title: "学生端V" + appversion

    // "update", "login" or "main"
    property string currentScreen: ""
    property int currentPage: 0
    readonly property var versionInfo: version || ({})

    // Account state
    property string userId: ""
    property string token: ""
    property var teacherInfo: ({})
    property bool isFirstUse: false
    property bool isStudentUser: true
    property bool enterClassRoom: true
    property bool parentRemindShown: false
    property bool leaveRemindShown: false
    property bool autoLoginDone: false
    property int messageCount: 0
    // Set while the window's own count request runs: the reminder manager is
    // shared with the reminder page, whose page loads must not set the count.
    property bool countRequestPending: false
    // The mini lesson about to start, from the tips poll ({} when none).
    property var enterClassTipsData: ({})
    property bool signingIn: false

    // Network state
    property int internetStatus: 0
    property int netStatus: -1
    property int netValue: 0
    property int routingStatus: -1
    property int routingValue: 0
    property int deviceCount: -1

    property bool miniLessonOpen: false
    property int stageType: 1
    property string stageInfo: ""

    // The hidden environment switch: five clicks, each within 1500 ms of the previous.
    property int stageClicks: 0
    property double lastStageClick: 0

    // The shared service objects every screen is handed.
    property var accountManager: accountManagerObject
    property var remindManager: remindManagerObject
    property var lessonManager: lessonManagerObject
    property var miniLessonManager: miniLessonManagerObject

    readonly property real widthRate: Theme.widthRate(Screen.width)
    readonly property real heightRate: Theme.heightRate(Screen.width)
    readonly property var pageSources: ["ZQHomePageView.qml", "ZQStudentCoachView.qml", "ZQWebPage.qml",
        "ZQMiniClassList.qml", "ZQMassgeView.qml", "ZQSQTestView.qml", "ZQWebPage.qml"]

    // ------------------------------------------------------------ window moves

    function place(w, h) {
        root.width = Math.round(w)
        root.height = Math.round(h)
        root.x = Math.round(Screen.virtualX + (Screen.width - root.width) / 2)
        root.y = Math.round(Screen.virtualY + Math.max(0, (Screen.desktopAvailableHeight - root.height) / 2))
    }
    function showUpdate() {
        currentScreen = "update"
        place(430 * widthRate, 440 * heightRate)
    }
    function showLogin(message) {
        currentScreen = "login"
        var rate = Screen.width / 1366
        place(780 * rate, 460 * rate)
        loginView.message = message || ""
        if (!autoLoginDone) {
            autoLoginDone = true
            if (loginView.autoLogin && loginView.rememberPassword
                    && loginView.userName.length > 0 && loginView.password.length > 0)
                Qt.callLater(login, loginView.userName, loginView.password)
        }
    }
    function showMain() {
        currentScreen = "main"
        var w = Screen.width * 0.8
        place(w, w / 1.778)
    }

    // ------------------------------------------------------------ sign-in flow

    function readSavedLogin() {
        var lines = userInfo || []
        if (lines.length === 0) {
            isFirstUse = true
            return
        }
        loginView.userName = lines[0] || ""
        loginView.rememberPassword = String(lines[2]) === "1"
        loginView.password = loginView.rememberPassword ? (lines[1] || "") : ""
        loginView.autoLogin = String(lines[3]) === "1"
        isStudentUser = lines.length > 4 ? String(lines[4]) !== "0" : true
        parentRemindShown = String(lines[5]) === "1"
        leaveRemindShown = String(lines[6]) === "1"
    }
    function saveLoginInfo() {
        accountManager.saveUserInfo(loginView.userName, loginView.rememberPassword ? loginView.password : "",
                                    loginView.rememberPassword ? 1 : 0, loginView.autoLogin ? 1 : 0,
                                    isStudentUser ? 1 : 0, parentRemindShown ? 1 : 0, leaveRemindShown ? 1 : 0)
    }
    function login(user, password) {
        if (user.length === 0 || password.length === 0 || signingIn)
            return
        signingIn = true
        loginView.message = ""
        accountManager.login(user, password)
        signingIn = false
    }
    function signedIn() {
        saveLoginInfo()
        // The lesson manager's student flag starts as "other user": it must follow the choice from the start.
        lessonManager.setUserType(isStudentUser)
        currentPage = 0
        pageRepeater.itemAt(0).reload()
        refreshMessageCount()
        showMain()
        // The mini-lesson tips poll runs every 20 s; ask once now, after the main screen is up.
        Qt.callLater(miniLessonManager.getEnterClassTips)
        if (!isStudentUser)
            showParentRemind()
    }
    // The message count: unread reminders of the first page the service sends
    // for the window's own request or for the reminder poll.
    function refreshMessageCount() {
        countRequestPending = true
        remindManager.getRemind(2, 1)
        countRequestPending = false
    }
    function applyMessageCount(data) {
        if (!data || data.remindList === undefined)
            return
        var list = data.remindList || []
        var unread = 0
        for (var i = 0; i < list.length; ++i)
            if (Number(list[i].isRead || 0) === 0)
                ++unread
        messageCount = unread
    }
    function showParentRemind() {
        if (parentRemindShown)
            return
        parentRemindShown = true
        parentRemind.show("您正在以家长身份登录。进入课程时将以旁听身份进入教室，可以看到老师和孩子的上课过程。",
                          "家长提醒")
        saveLoginInfo()
    }
    function backToLogin(message) {
        closeDialogs()
        messageCount = 0
        loginView.password = ""
        showLogin(message)
        stopSignInCheck()
    }
    function signOut() {
        saveLoginInfo()
        if (!loginView.rememberPassword)
            loginView.password = ""
        closeDialogs()
        messageCount = 0
        showLogin("")
        stopSignInCheck()
    }
    // The once-a-minute sign-in check ends with the session; findToken() is the
    // adapter's way to stop it (its expiry signal is ignored off the main screen).
    function stopSignInCheck() {
        accountManager.findToken()
    }
    function switchRole() {
        isStudentUser = !isStudentUser
        lessonManager.setUserType(isStudentUser)
        saveLoginInfo()
        if (!isStudentUser)
            showParentRemind()
    }
    function exitProgram() {
        if (currentScreen === "main")
            saveLoginInfo()
        Qt.quit()
    }
    function closeDialogs() {
        leaveDialog.close()
        passwordDialog.close()
        deviceDialog.close()
        webDialog.close()
        menu.visible = false
        classInto.close()
    }

    // ------------------------------------------------------------ screens' requests

    function showMessage(text) { messageBox.show(text) }
    function openWebPage(url) {
        if (!url || url.length === 0)
            return
        webDialog.url = url
        webDialog.open()
    }
    function withParam(url, key, value) {
        return url + (url.indexOf("?") < 0 ? "?" : "&") + key + "=" + value
    }
    function webEntryUrl(index) {
        if (index === 2)
            return withParam(withParam(URL_LiveLesson, "userId", userId), "token", token)
        return URL_Plan + userId + "&token=" + token
    }
    function stageClick() {
        var now = Date.now()
        stageClicks = (now - lastStageClick <= 1500) ? stageClicks + 1 : 1
        lastStageClick = now
        if (stageClicks >= 5) {
            stageClicks = 0
            stagePassword.ask()
        }
    }
    // What every loaded screen is handed; screens declare the properties they use.
    function screenProperties(source) {
        var all = { "userId": userId, "token": token, "isStudentUser": isStudentUser,
                    "accountManager": accountManager, "remindManager": remindManager,
                    "lessonManager": lessonManager, "miniLessonManager": miniLessonManager }
        if (source === "ZQWebPage.qml")
            return {}
        if (source === "ZQHomePageView.qml" || source === "ZQStudentCoachView.qml")
            return { "isStudentUser": isStudentUser, "lessonManager": lessonManager }
        return all
    }
    function connectScreen(item) {
        var names = ["userId", "token", "isStudentUser"]
        for (var i = 0; i < names.length; ++i) {
            if (names[i] in item) {
                (function (name) { item[name] = Qt.binding(function () { return root[name] }) })(names[i])
            }
        }
        if (item.showMessage)
            item.showMessage.connect(root.showMessage)
        if (item.openWebPage)
            item.openWebPage.connect(root.openWebPage)
        if (item.enteringLesson)
            item.enteringLesson.connect(function (text) { classInto.text = text; classInto.open() })
        if (item.leaveRulesShown)
            item.leaveRulesShown.connect(function () { root.leaveRemindShown = true })
        if (item.remindersRead)
            item.remindersRead.connect(root.refreshMessageCount)
        if (item.askForLeave)
            item.askForLeave.connect(function (lesson) { leaveDialog.openWith({ "lessonInfo": lesson }) })
    }
    function refreshCurrentPage() {
        var loader = pageRepeater.itemAt(currentPage)
        if (loader && loader.item && loader.item.refresh)
            loader.item.refresh()
    }

    Component.onCompleted: {
        root.title = "学生端V" + appversion
        readSavedLogin()
        if (versionInfo.update)
            showUpdate()
        else
            showLogin("")
    }

    // ------------------------------------------------------------ service objects

    ZQAccountManagerAdapter {
        id: accountManagerObject
        onLoginSucceed: root.signedIn()
        onLoginFailed: loginView.message = message
        onTeacherInfoChanged: {
            root.teacherInfo = teacherInfo
            root.userId = String(teacherInfo.userId || "")
            root.token = String(teacherInfo.token || "")
        }
        // Only a signed-in user can have the sign-in expire.
        onSigTokenFail: if (root.currentScreen === "main") root.backToLogin("登录已过期,请重新登录!")
        onUpdatePasswordChanged: root.backToLogin("密码已修改，请重新登录")
        onSetDownValue: softwareView.setProgress(min, max)
        onSigUpdateFailed: softwareView.showFailure(strMsg)
        onSigMessageBoxInfo: root.showMessage(strMsg)
    }
    ZQMassgeRemindManager {
        id: remindManagerObject
        onRemindChange: if (root.countRequestPending) root.applyMessageCount(remindData)
        onRemindNewChange: {
            if (root.currentScreen !== "main")
                return
            root.applyMessageCount(remindNew)
            if (root.currentPage === 4)
                root.refreshCurrentPage()
        }
        onSigStageInfo: { root.stageType = netType; root.stageInfo = stageInfo }
    }
    ZQLessonManagerAdapter {
        id: lessonManagerObject
        lessonType: "A"
        onSigMessageBoxInfo: { classInto.close(); root.showMessage(strMsg) }
        onShowEnterRoomStatusTips: { classInto.close(); statusTip.show(statusText) }
        onHideEnterClassRoomItem: hideEnterTimer.restart()
        onSigRepeatPlayer: {
            downloadBar.visible = false
            root.showMessage("录播暂未生成，请在课程结束半小时后进行查看!")
        }
        onSetDownValue: { downloadProgress.to = Math.max(1, max); downloadProgress.value = min; downloadBar.visible = true }
        onDownloadChanged: downloadProgress.value = currentValue
        onDownloadFinished: downloadBar.visible = false
        onLessonlistRenewSignal: {
            classInto.close()
            root.refreshCurrentPage()
            if (root.currentScreen === "main")
                accountManagerObject.getUserLoginStatus()
        }
        onRequestTimerOut: { classInto.close(); notice.show("网络请求超时，请稍后重试") }
    }
    ZQMiniLessonManager {
        id: miniLessonManagerObject
        onEnterClassTips: root.enterClassTipsData = (tipsData && Number(tipsData.isShow || 0) === 1) ? tipsData : ({})
    }
    PingThreadManagerAdapter {
        id: networkCheck
        onSigCurrentNetworkStatus: { root.netStatus = netStatus; root.netValue = netValue }
        onSigCurrentInternetStatus: root.internetStatus = internetStatus
        onSigWifiDeviceCount: root.deviceCount = count
        onSigCurrentRoutingValue: { root.routingStatus = netStatus; root.routingValue = routingValue }
        Component.onCompleted: getCurrentInternetStatus()
    }
    Timer { id: hideEnterTimer; interval: 1500; onTriggered: classInto.close() }

    // ------------------------------------------------------------ update screen

    ZQSoftWareView {
        id: softwareView
        anchors.fill: parent
        visible: root.currentScreen === "update"
        version: root.versionInfo
        onUpdateNow: root.accountManager.updateFirmware(true)
        onSkipUpdate: root.showLogin("")
        onCloseRequested: Qt.quit()
    }

    // ------------------------------------------------------------ login screen

    ZQLoginView {
        id: loginView
        anchors.fill: parent
        visible: root.currentScreen === "login"
        busy: root.signingIn
        isStudentUser: root.isStudentUser
        onRoleChosen: root.isStudentUser = student
        onLoginRequested: root.login(user, password)
        onOpenWebPage: root.openWebPage(url)
        onLogoClicked: root.stageClick()
        onMinimizeRequested: root.showMinimized()
        onCloseRequested: root.exitProgram()
    }

    // ------------------------------------------------------------ main screen

    Item {
        id: mainScreen
        objectName: "mainScreen"
        anchors.fill: parent
        visible: root.currentScreen === "main"

        Rectangle {
            id: titleBar
            objectName: "titleBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Theme.titleHeight
            color: Theme.mainColor

            // The window has no frame: dragging the title bar moves it.
            MouseArea {
                property point pressAt
                anchors.fill: parent
                onPressed: pressAt = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    root.x += mouse.x - pressAt.x
                    root.y += mouse.y - pressAt.y
                }
                onDoubleClicked: root.visibility === Window.Maximized ? root.showNormal() : root.showMaximized()
            }

            Row {
                id: navigationTitle
                objectName: "navigationTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.navigationWidth
                leftPadding: 14
                spacing: 8
                Image {
                    source: "icons/logo-light.svg"
                    sourceSize.width: 30; sourceSize.height: 30
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "学生端"
                    font.pixelSize: Theme.fontTitle
                    font.bold: true
                    color: "white"
                }
                MouseArea {
                    width: navigationTitle.width; height: Theme.titleHeight
                    x: -navigationTitle.leftPadding
                    y: -(Theme.titleHeight - navigationTitle.height) / 2
                    onClicked: root.stageClick()
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: navigationTitle.right
                anchors.leftMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: navigation.entries[root.currentPage].text
                      + (isStageEnvironment ? "   (测试环境 " + (root.stageInfo || "stage") + ")" : "")
                font.pixelSize: Theme.fontLarge
                color: "white"
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                ZQMenuSetting {
                    anchors.verticalCenter: parent.verticalCenter
                    checkSetUp: networkCheck.delayCheckSetUp
                    netStatus: root.netStatus
                    netValue: root.netValue
                    internetStatus: root.internetStatus
                    onClicked: deviceDialog.openWith({})
                }
                Text {
                    objectName: "accountMenuButton"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: (root.teacherInfo.realName || "") + (root.isStudentUser ? "" : "家长") + "  ▾"
                    font.pixelSize: Theme.fontNormal
                    color: "white"
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: menu.toggle() }
                }
                Text {
                    objectName: "minimizeButton"
                    width: 28
                    horizontalAlignment: Text.AlignHCenter
                    anchors.verticalCenter: parent.verticalCenter
                    text: "—"
                    font.pixelSize: Theme.fontLarge
                    color: "white"
                    MouseArea { anchors.fill: parent; onClicked: root.showMinimized() }
                }
                Text {
                    objectName: "closeButton"
                    width: 28
                    horizontalAlignment: Text.AlignHCenter
                    anchors.verticalCenter: parent.verticalCenter
                    text: "✕"
                    font.pixelSize: Theme.fontLarge
                    color: "white"
                    MouseArea { anchors.fill: parent; onClicked: exitTips.open() }
                }
            }
        }

        ZQNavigationView {
            id: navigation
            anchors.left: parent.left
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            currentIndex: root.currentPage
            displayName: root.teacherInfo.realName || ""
            headPicture: root.teacherInfo.headPicture || ""
            isStudentUser: root.isStudentUser
            messageCount: root.messageCount
            onEntryClicked: {
                root.currentPage = index
                pageRepeater.itemAt(index).reload()
            }
            onHeadClicked: menu.toggle()
        }

        Item {
            id: contentArea
            objectName: "contentArea"
            anchors.left: navigation.right
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            clip: true

            Repeater {
                id: pageRepeater
                model: root.pageSources.length
                delegate: Loader {
                    id: pageLoader
                    objectName: "page" + index
                    anchors.fill: parent
                    visible: root.currentPage === index
                    // Loads the page the first time it is shown; later visits refresh it.
                    function reload() {
                        var src = root.pageSources[index]
                        if (status === Loader.Null) {
                            setSource(src, root.screenProperties(src))
                        } else if (item && item.refresh) {
                            item.refresh()
                        }
                        if (item && src === "ZQWebPage.qml")
                            item.url = root.webEntryUrl(index)
                    }
                    onLoaded: root.connectScreen(item)
                    Text {
                        visible: pageLoader.status === Loader.Error
                        anchors.centerIn: parent
                        text: "此功能正在准备中"
                        font.pixelSize: Theme.fontLarge
                        color: Theme.hintTextColor
                    }
                }
            }
            ZQSpinner {
                anchors.centerIn: parent
                visible: root.signingIn
            }

            Rectangle {
                id: downloadBar
                objectName: "downloadBar"
                visible: false
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Theme.bottomHeight
                color: Theme.surfaceColor
                border.color: Theme.lineColor
                Row {
                    anchors.centerIn: parent
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "录播下载中"
                        font.pixelSize: Theme.fontSmall
                        color: Theme.secondaryTextColor
                    }
                    ProgressBar {
                        id: downloadProgress
                        objectName: "downloadProgress"
                        anchors.verticalCenter: parent.verticalCenter
                        width: contentArea.width * 0.5
                        from: 0
                    }
                }
            }
        }

        // A mini lesson about to start: shown on the schedule page only.
        Rectangle {
            id: enterClassTipsBar
            objectName: "enterClassTipsBar"
            visible: root.currentPage === 0 && root.enterClassTipsData.isShow !== undefined
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.contentMargin
            width: tipsRow.width + 32
            height: 44
            radius: Theme.radiusSmall
            color: Theme.surfaceColor
            border.color: Theme.mainColor
            Row {
                id: tipsRow
                anchors.centerIn: parent
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "您的小班课即将开始，请做好上课准备"
                    font.pixelSize: Theme.fontNormal
                    color: Theme.mainColor
                }
                Text {
                    objectName: "enterClassTipsGo"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "去上课"
                    font.pixelSize: Theme.fontNormal
                    font.underline: true
                    color: Theme.mainColor
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            root.currentPage = 3
                            pageRepeater.itemAt(3).reload()
                        }
                    }
                }
            }
        }

        // A click anywhere else closes the account menu.
        MouseArea {
            anchors.fill: parent
            visible: menu.visible
            z: menu.z - 1
            onClicked: menu.visible = false
        }
        ZQExitControl {
            id: menu
            anchors.right: parent.right
            anchors.rightMargin: 60
            anchors.top: titleBar.bottom
            anchors.topMargin: -6
            isStudentUser: root.isStudentUser
            onSignOut: signOutTips.ask("signOut")
            onSwitchRole: signOutTips.ask("switchRole")
            onExitProgram: exitTips.open()
            onChangePassword: passwordDialog.openWith({})
            onTestDevices: deviceDialog.openWith({})
            onUploadLog: notice.show(root.accountManager.doUplaodLogFile() ? "日志已上传" : "日志上传失败，请稍后重试")
        }
    }

    // ------------------------------------------------------------ dialogs and tips

    // The leave request and the password change draw their own shade and card over the whole window.
    ScreensOverlay { id: leaveDialog; objectName: "leaveDialog"; source: "ZQAskForLeaveView.qml"; host: root }
    ScreensOverlay { id: passwordDialog; objectName: "passwordDialog"; source: "ZQUpdatePasswordControl.qml"; host: root }
    ZQScreenDialog { id: deviceDialog; objectName: "deviceDialog"; source: "ZQDevicetesting.qml"; host: root; cardWidth: 760; cardHeight: 520 }

    ZQDialogFrame {
        id: webDialog
        objectName: "webDialog"
        property string url: ""
        cardWidth: root.width - 40
        cardHeight: root.height - 40
        Loader {
            anchors.fill: parent
            anchors.topMargin: 36
            anchors.margins: 4
            active: webDialog.visible
            sourceComponent: ZQWebPage { url: webDialog.url }
        }
        Text {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            text: "✕"
            font.pixelSize: Theme.fontLarge
            color: Theme.secondaryTextColor
            MouseArea { anchors.fill: parent; onClicked: webDialog.close() }
        }
    }

    ZQClassIntoView { id: classInto }
    ZQEnterClassStatusTipView { id: statusTip }
    ZQExitTipsControl {
        id: signOutTips
        isStudentUser: root.isStudentUser
        onConfirmed: action === "signOut" ? root.signOut() : root.switchRole()
    }
    ZQTipsExitClassroomView { id: exitTips; onConfirmed: root.exitProgram() }
    ZQStageInputPasswordView { id: stagePassword; onPassed: stageSetting.show() }
    ZQInterNetSetting { id: stageSetting; remindManager: root.remindManager }
    ZQMessageBox { id: parentRemind; objectName: "parentRemind"; buttonText: "我知道了" }
    ZQMessageBox { id: messageBox }
    ZQMassgeTipsControl {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.titleHeight + 16
    }
}
