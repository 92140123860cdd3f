import QtQuick 2.12
import QtQuick.Controls 2.12
import ZQdevicetesting 1.1
import PingThreadManagerAdapter 1.0
import NetworkGrading 1.0
import "Theme.js" as Theme

// The device test before a lesson: camera picture, speaker (echo test),
// microphone level and the network (connection type, service delay, devices
// on the local network, router delay, media line), graded at the end.
Item {
    id: view
    objectName: "devicetestingView"

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()

    // 0 camera, 1 speaker, 2 microphone, 3 network.
    property int page: 0
    // Per page: -1 not tested, 0 failed, 1 works.
    property var results: [-1, -1, -1, -1]

    property bool cameraMissing: false
    property string previewFile: ""
    // The engine rewrites the same file for every picture: the count makes each one a new source.
    property int previewFrame: 0
    property bool audioRunning: false
    property int volumeLevel: 0   // 0..255

    // Network check. Grades: 3 good, 2 fair, 1 poor, 0 none, -1 not known yet.
    property bool netRunning: false
    property bool netDone: false
    property int connectionType: -1   // 3 wireless, 4 wired
    property int serviceGrade: -1
    property int serviceDelay: 0
    property int deviceCount: -1
    property int routerGrade: -1
    property int routerDelay: 0
    property int lineQuality: -1      // media line quality of the engine, 0 unknown .. 6 down
    property int networkGrade: -1

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())
    readonly property var pageNames: ["摄像头", "扬声器", "麦克风", "网络"]
    readonly property var pageIcons: ["icons/device-camera.svg", "icons/device-speaker.svg",
                                      "icons/device-mic.svg", "icons/device-network.svg"]

    function setResult(index, value) {
        var r = results.slice();
        r[index] = value;
        results = r;
        if (index < 3)
            page = index + 1;
    }

    // The grading itself is NetworkGrading's (lobby/diagnostics/networkgrade.h).
    function gradeNetwork() {
        return NetworkGrading.overall(routerGrade, serviceGrade, deviceCount, lineQuality);
    }
    function gradeText(grade) {
        return NetworkGrading.advice(grade, connectionType);
    }
    function gradeWord(grade) {
        return grade === 3 ? "良好" : grade === 2 ? "一般" : grade === 1 ? "较差" : grade === 0 ? "异常" : "检测中";
    }
    function gradeColor(grade) {
        return grade === 3 ? Theme.okColor : grade === 2 ? Theme.warnColor : grade >= 0 ? Theme.errorColor
                                                                                       : Theme.hintTextColor;
    }

    function runNetworkTest() {
        if (netRunning)
            return;
        netRunning = true;
        netDone = false;
        deviceCount = -1;
        routerGrade = -1;
        networkGrade = -1;
        lineQuality = -1;
        pings.getCurrentInternetStatus();
        device.startOrStopNetTest(true);
        netGuard.restart();
        pings.getRoutingDeviceNumber();
    }
    function finishNetworkTest() {
        netGuard.stop();
        netRunning = false;
        netDone = true;
        networkGrade = gradeNetwork();
        var r = results.slice();
        r[3] = networkGrade >= 2 ? 1 : 0;
        results = r;
    }

    function startPage(index) {
        if (index === 0) {
            cameraMissing = false;
            device.startOrStopVideoTest(true);
        } else if (index === 3) {
            pings.getCurrentInternetStatus();
        } else if (index === 1 || index === 2) {
            if (!audioRunning) {
                device.startOrStopAudioTest(true);
                audioRunning = true;
            }
        }
    }
    function stopPage(index) {
        if (index === 0) {
            device.startOrStopVideoTest(false);
            previewFile = "";
        } else if ((index === 1 || index === 2) && audioRunning) {
            device.startOrStopAudioTest(false);
            audioRunning = false;
            volumeLevel = 0;
        }
    }

    property int shownPage: -1
    onPageChanged: showPage()
    function showPage() {
        if (shownPage === page)
            return;
        if (shownPage >= 0)
            stopPage(shownPage);
        shownPage = page;
        startPage(page);
    }

    function fillDevices(box, type) {
        var names = device.getUserDeviceList(type);
        var list = [];
        for (var i = 0; i < names.length; ++i)
            list.push(String(names[i]));
        box.model = list;
    }

    Component.onCompleted: {
        fillDevices(cameraBox, 1);
        fillDevices(speakerBox, 2);
        fillDevices(micBox, 3);
        showPage();
    }
    Component.onDestruction: device.releaseDevice()

    ZQdevicetesting {
        id: device
    }

    PingThreadManagerAdapter {
        id: pings
    }

    Connections {
        target: device
        function onImageChange(fileName) {
            if (view.page === 0) {
                view.previewFile = fileName;
                ++view.previewFrame;
            }
        }
        function onNoCarmerDevices() { view.cameraMissing = true; }
        function onSpeakerVolume(volume, speakerId) { view.volumeLevel = volume; }
        function onNetQuailty(quality) {
            // One answer is enough.
            device.startOrStopNetTest(false);
            view.lineQuality = quality;
            if (view.netDone)
                view.networkGrade = view.gradeNetwork();
        }
    }

    Connections {
        target: pings
        function onSigCurrentInternetStatus(internetStatus) { view.connectionType = internetStatus; }
        function onSigCurrentNetworkStatus(netStatus, netValue) {
            view.serviceGrade = netStatus;
            view.serviceDelay = netValue;
        }
        function onSigWifiDeviceCount(count) { view.deviceCount = count; }
        function onSigCurrentRoutingValue(netStatus, routingValue) {
            view.routerGrade = netStatus;
            view.routerDelay = routingValue;
            if (view.netRunning)
                view.finishNetworkTest();
        }
    }

    // A router check that never reports (a delay of a second or more is not
    // reported at all) still ends the test.
    Timer {
        id: netGuard
        interval: 90000
        onTriggered: {
            if (view.routerGrade < 0)
                view.routerGrade = 0;
            view.finishNetworkTest();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColor
    }

    // The four steps.
    Column {
        id: steps
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 20 }
        width: 150
        spacing: 8
        Text {
            font.family: view.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
            color: Theme.textColor
            text: "设备检测"
            bottomPadding: 8
        }
        Repeater {
            model: 4
            delegate: Rectangle {
                objectName: "deviceTab_" + index
                width: steps.width
                height: 48
                radius: Theme.radiusMedium
                color: view.page === index ? Theme.surfaceColor : "transparent"
                border.color: view.page === index ? Theme.mainColor : "transparent"
                Image {
                    id: tabIcon
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 24; height: 24
                    sourceSize.width: Theme.iconMedium; sourceSize.height: Theme.iconMedium
                    source: view.pageIcons[index]
                }
                Text {
                    textFormat: Text.PlainText
                    anchors { left: tabIcon.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: view.page === index ? Theme.mainColor : Theme.textColor
                    text: view.pageNames[index]
                }
                Image {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 18; height: 18
                    sourceSize.width: 18; sourceSize.height: 18
                    visible: view.results[index] >= 0
                    source: view.results[index] === 1 ? "icons/device-ok.svg" : "icons/device-fail.svg"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: view.page = index
                }
            }
        }
    }

    Text {
        objectName: "deviceCloseButton"
        anchors { right: parent.right; rightMargin: 30; top: parent.top; topMargin: 26 }
        z: 1
        font.pixelSize: 22
        color: Theme.hintTextColor
        text: "×"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: view.closeRequested()
        }
    }

    Rectangle {
        id: panel
        anchors { left: steps.right; right: parent.right; top: parent.top; bottom: parent.bottom; margins: 20 }
        radius: Theme.radiusLarge
        color: Theme.surfaceColor
        border.color: Theme.lineColor

        // ---------------------------------------------------------------- camera
        Item {
            objectName: "cameraPage"
            anchors.fill: parent
            anchors.margins: Theme.pageMargin
            visible: view.page === 0
            Row {
                id: cameraChoice
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "摄像头"
                }
                ComboBox {
                    id: cameraBox
                    objectName: "cameraBox"
                    width: 280
                    font.family: view.fontFamily
                    onActivated: device.setCarmerDevice(currentText)
                }
            }
            Rectangle {
                id: previewFrame
                anchors { top: cameraChoice.bottom; topMargin: 16; horizontalCenter: parent.horizontalCenter
                          bottom: cameraQuestion.top; bottomMargin: 16 }
                width: Math.min(parent.width, height * 4 / 3)
                radius: Theme.radiusMedium
                color: "#2b2b2b"
                clip: true
                Image {
                    objectName: "cameraPreview"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    cache: false
                    source: view.previewFile !== "" ? "file://" + view.previewFile + "?frame=" + view.previewFrame : ""
                    visible: !view.cameraMissing
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    visible: view.cameraMissing
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 80; height: 80
                        sourceSize.width: 80; sourceSize.height: 80
                        source: "icons/device-nocamera.svg"
                    }
                    Text {
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontNormal
                        color: "#dddddd"
                        text: "没有检测到可用的摄像头"
                    }
                }
                Column {
                    anchors.centerIn: parent
                    spacing: Theme.spacingNormal
                    visible: !view.cameraMissing && view.previewFile === ""
                    ZQSpinner {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: parent.visible
                    }
                    Text {
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontNormal
                        color: "#dddddd"
                        text: "正在打开摄像头…"
                    }
                }
            }
            Row {
                id: cameraQuestion
                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                spacing: Theme.spacingLarge
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "能看到自己的画面吗？"
                }
                ZQButton { secondary: true; text: "看不到"; onClicked: view.setResult(0, 0) }
                ZQButton { objectName: "cameraOkButton"; text: "看得到"; onClicked: view.setResult(0, 1) }
            }
        }

        // ---------------------------------------------------------------- speaker
        Item {
            objectName: "speakerPage"
            anchors.fill: parent
            anchors.margins: Theme.pageMargin
            visible: view.page === 1
            Row {
                id: speakerChoice
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "扬声器"
                }
                ComboBox {
                    id: speakerBox
                    objectName: "speakerBox"
                    width: 280
                    font.family: view.fontFamily
                    onActivated: device.setPlayerDevice(currentText)
                }
            }
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 18
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72; height: 72
                    sourceSize.width: Theme.iconLarge; sourceSize.height: Theme.iconLarge
                    source: "icons/device-speaker.svg"
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.secondaryTextColor
                    text: "对着麦克风说几句话，稍后扬声器会播放你的声音。"
                }
                ScreensVolumeBar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    level: view.volumeLevel
                }
            }
            Row {
                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                spacing: Theme.spacingLarge
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "能听到自己的声音吗？"
                }
                ZQButton { secondary: true; text: "听不到"; onClicked: view.setResult(1, 0) }
                ZQButton { objectName: "speakerOkButton"; text: "听得到"; onClicked: view.setResult(1, 1) }
            }
        }

        // ---------------------------------------------------------------- microphone
        Item {
            objectName: "micPage"
            anchors.fill: parent
            anchors.margins: Theme.pageMargin
            visible: view.page === 2
            Row {
                id: micChoice
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "麦克风"
                }
                ComboBox {
                    id: micBox
                    objectName: "micBox"
                    width: 280
                    font.family: view.fontFamily
                    onActivated: device.setRecorderDevice(currentText)
                }
            }
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 18
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72; height: 72
                    sourceSize.width: Theme.iconLarge; sourceSize.height: Theme.iconLarge
                    source: "icons/device-mic.svg"
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.secondaryTextColor
                    text: "请大声说话，音量条会随你的声音跳动。"
                }
                ScreensVolumeBar {
                    objectName: "micLevel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    level: view.volumeLevel
                }
            }
            Row {
                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                spacing: Theme.spacingLarge
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontNormal
                    color: Theme.textColor
                    text: "音量条有跳动吗？"
                }
                ZQButton { secondary: true; text: "没有跳动"; onClicked: view.setResult(2, 0) }
                ZQButton { objectName: "micOkButton"; text: "有跳动"; onClicked: view.setResult(2, 1) }
            }
        }

        // ---------------------------------------------------------------- network
        Item {
            objectName: "networkPage"
            anchors.fill: parent
            anchors.margins: Theme.pageMargin
            visible: view.page === 3
            Column {
                id: netRows
                width: Math.min(parent.width, 460)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 0
                Repeater {
                    model: [
                        { "name": "连接方式", "value": view.connectionType === 3 ? "无线网络"
                                                     : view.connectionType === 4 ? "有线网络" : "—",
                          "grade": -2 },
                        { "name": "服务延迟", "value": view.serviceGrade > 0 ? view.serviceDelay + " ms"
                                                     : view.serviceGrade === 0 ? "无响应" : "—",
                          "grade": view.serviceGrade },
                        { "name": "局域网设备", "value": view.deviceCount >= 0 ? view.deviceCount + " 台"
                                                       : (view.netRunning ? "正在扫描…" : "—"),
                          "grade": view.deviceCount >= 0 ? Math.max(2, NetworkGrading.deviceGrade(view.deviceCount)) : -1 },
                        { "name": "路由器延迟", "value": view.routerGrade > 0 ? view.routerDelay + " ms"
                                                       : view.routerGrade === 0 ? "无响应"
                                                       : (view.netRunning ? "等待扫描结束…" : "—"),
                          "grade": view.routerGrade },
                        { "name": "媒体线路", "value": view.lineQuality >= 0 ? view.gradeWord(NetworkGrading.lineGrade(view.lineQuality))
                                                     : (view.netRunning ? "检测中…" : "—"),
                          "grade": NetworkGrading.lineGrade(view.lineQuality) }
                    ]
                    delegate: Item {
                        width: netRows.width
                        height: 44
                        Text {
                            textFormat: Text.PlainText
                            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                            font.family: view.fontFamily
                            font.pixelSize: Theme.fontNormal
                            color: Theme.secondaryTextColor
                            text: modelData.name
                        }
                        Text {
                            objectName: "networkValue_" + index
                            textFormat: Text.PlainText
                            anchors { right: gradeBadge.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                            font.family: view.fontFamily
                            font.pixelSize: Theme.fontNormal
                            color: Theme.textColor
                            text: modelData.value
                        }
                        Rectangle {
                            id: gradeBadge
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            width: 44
                            height: 22
                            radius: 11
                            visible: modelData.grade >= 0
                            color: view.gradeColor(modelData.grade)
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                font.family: view.fontFamily
                                font.pixelSize: Theme.fontSmall
                                color: Theme.surfaceColor
                                text: view.gradeWord(modelData.grade)
                            }
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.lineColor }
                    }
                }
            }
            Column {
                anchors { top: netRows.bottom; topMargin: 24; horizontalCenter: parent.horizontalCenter }
                spacing: Theme.spacingLarge
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.spacingNormal
                    visible: view.netRunning
                    ZQSpinner { width: 24; height: 24; visible: view.netRunning }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: view.fontFamily
                        font.pixelSize: Theme.fontNormal
                        color: Theme.secondaryTextColor
                        text: "正在检测网络，请稍候…"
                    }
                }
                Text {
                    objectName: "networkGradeText"
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: view.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.bold: true
                    color: view.gradeColor(view.networkGrade)
                    text: view.netDone ? view.gradeText(view.networkGrade) : ""
                    visible: view.netDone
                }
                ZQButton {
                    objectName: "networkStartButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.netDone ? "重新检测" : "开始检测"
                    enabled: !view.netRunning
                    onClicked: view.runNetworkTest()
                }
            }
        }
    }
}
