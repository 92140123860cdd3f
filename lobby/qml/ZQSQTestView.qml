import QtQuick 2.12
import "Theme.js" as Theme

// The student's SQ (study quotient) test: where it stands, and the report
// once it is published.
Item {
    id: view
    objectName: "sqTestView"

    property string userId
    property string token
    property var accountManager

    signal showMessage(string text)
    signal openWebPage(string url)
    signal closeRequested()

    // -1 before the first answer; 0, 1, 2 no test yet; 3 done, report pending; 4 report published.
    property int status: -1
    property bool loading: false
    property string evaluationId: ""

    readonly property string fontFamily: Theme.font(Qt.fontFamilies())
    readonly property bool reportReady: status === 4

    readonly property string headline: status < 0 ? ""
        : status <= 2 ? "你还没有参加SQ学商测评"
        : status === 3 ? "测评已完成，报告正在生成"
        : "你的SQ学商测评报告已生成"
    readonly property string detail: status < 0 ? ""
        : status <= 2 ? "SQ学商测评帮助老师了解你的学习习惯与方法，请联系班主任预约测评。"
        : status === 3 ? "老师正在为你整理测评结果，报告发布后即可在这里查看。"
        : "点击下方按钮查看完整的测评报告和学习建议。"

    function refresh() {
        if (!accountManager)
            return;
        loading = true;
        status = accountManager.getValuationResult();
        evaluationId = accountManager.getUserId();
        loading = false;
    }

    // The report page: the page address followed by the evaluation id.
    function reportUrl() {
        var base = typeof URL_SqReport !== "undefined" ? String(URL_SqReport) : "";
        if (base === "" || evaluationId === "")
            return "";
        var last = base.charAt(base.length - 1);
        if (last === "=" || last === "/")
            return base + evaluationId;
        return base + (base.indexOf("?") >= 0 ? "&" : "?") + "id=" + evaluationId
            + (token !== "" ? "&token=" + token : "");
    }

    function openReport() {
        var url = reportUrl();
        if (url === "")
            showMessage("测评报告暂时无法打开，请稍后再试");
        else
            openWebPage(url);
    }

    Component.onCompleted: Qt.callLater(refresh)

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColor
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        height: Math.min(parent.height - 48, content.implicitHeight + 64)
        radius: 12
        color: Theme.surfaceColor
        border.color: Theme.lineColor
        visible: view.status >= 0

        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: Theme.spacingLarge
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                height: 120
                sourceSize.width: 120
                sourceSize.height: 120
                source: "icons/sq-report.svg"
            }
            Text {
                objectName: "sqStatusText"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontTitle
                font.bold: true
                color: Theme.textColor
                text: view.headline
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: view.fontFamily
                font.pixelSize: Theme.fontNormal
                color: Theme.secondaryTextColor
                text: view.detail
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingLarge
                ZQButton {
                    objectName: "sqReportButton"
                    visible: view.reportReady
                    text: "查看测评报告"
                    onClicked: view.openReport()
                }
                ZQButton {
                    objectName: "sqRefreshButton"
                    secondary: true
                    text: "刷新状态"
                    enabled: !view.loading
                    onClicked: view.refresh()
                }
            }
        }
    }

    ZQSpinner {
        anchors.centerIn: parent
        visible: view.loading && view.status < 0
    }
}
