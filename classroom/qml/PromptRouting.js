.pragma library
// Which prompt view (or window action) a board prompt code leads to, and
// which codes may get through while a blocking view is open.
//
// route(openView, code) returns an object:
//   view    the prompt view to show ("" when the code opens none)
//   text    the view's text when the code fixes one
//   action  what the window does besides (or instead of) a view:
//           "syncFinished", "syncDone", "restartLesson", "boardReminder",
//           "video", "stayInclass", "kickedOut", "pageRight", "link", "ignore"
//   state   the server-switch state ("switching", "success", "fail")
//   blocked true when a blocking view keeps the code out

var startLessonNote = "注:当前教室内如有操作将被清空";
var waitingText = "正在进入教室,请稍后...";
var connectingText = "正在连接服务,请稍后...";

var table = {
    "0": { view: "loginError" },
    "1": { view: "waiting", text: waitingText },
    "2": { view: "", action: "syncFinished" },
    "4": { view: "continueLesson" },
    "5": { view: "startLesson", text: startLessonNote },
    "8": { view: "pageRequest" },
    "10": { view: "leaveRequest" },
    "11": { view: "secondStudent" },
    "12": { view: "clearConfirm" },
    "14": { view: "startLesson", text: startLessonNote },
    "22": { view: "", action: "syncDone" },
    "50": { view: "endLessonRequest" },
    "51": { view: "", action: "restartLesson" },
    "52": { view: "", action: "boardReminder" },
    "63": { view: "", action: "video" },
    "64": { view: "", action: "video" },
    "65": { view: "evaluation" },
    "68": { view: "", action: "video" },
    "70": { view: "", action: "pageRight" },
    "71": { view: "", action: "pageRight" },
    "72": { view: "", action: "pageRight" },
    "88": { view: "forcedOut", text: "当前账号在其他设备进入教室，您已被迫退出", action: "kickedOut" },
    "b_Online": { view: "", action: "video" },
    "autoConnectionNetwork": { view: "waiting", text: connectingText },
    "showAutoChangeIpview": { view: "autoChangeIp", state: "switching" },
    "autoChangeIpSuccess": { view: "autoChangeIp", state: "success" },
    "autoChangeIpFail": { view: "autoChangeIp", state: "fail" },
    "StayInclass": { view: "", action: "stayInclass" },
    "changedWay": { view: "", action: "ignore" },   // the window switches the media itself
    "createRoomFail": { view: "forcedOut", text: "加入音视频通道失败，请退出重试" },
    "LoadLessonFail": { view: "forcedOut", text: "获取讲义失败，请您重新进入教室!" }
};

// The link's own codes: connecting, lost, retrying slowly, up.
var linkCodes = { "90": "connecting", "91": "reconnecting", "92": "reconnecting", "93": "entering" };

// Codes that get through while the server-switch view is open.
var switchPassCodes = ["1", "autoChangeIpSuccess", "autoChangeIpFail"];

function lookup(code) {
    if (linkCodes.hasOwnProperty(code))
        return { view: "", action: "link", link: linkCodes[code] };
    if (table.hasOwnProperty(code))
        return table[code];
    return { view: "", action: "ignore" };
}

function route(openView, code) {
    var entry = lookup(code);
    var result = { view: entry.view || "", text: entry.text || "", action: entry.action || "",
                   state: entry.state || "", link: entry.link || "", blocked: false };
    // The link state is not a prompt: the top bar always follows it.
    if (result.action === "link")
        return result;
    if (openView === "loginError"
            || (openView === "autoChangeIp" && switchPassCodes.indexOf(code) < 0)) {
        result.blocked = true;
        result.view = "";
        result.action = "";
    }
    return result;
}
