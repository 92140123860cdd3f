.pragma library
// Layout values and palette shared by every lobby screen.

var titleHeight = 60;
var navigationWidth = 126;
var navigationLineHeight = 100;
var bottomHeight = 40;

var mainColor = "#ff5000";
var mainColorLight = "#fff1ea";
var mainColorDark = "#d94400";
var textColor = "#222222";
var secondaryTextColor = "#666666";
var hintTextColor = "#999999";
var lineColor = "#e6e6e6";
var backgroundColor = "#f6f6f6";
var surfaceColor = "#ffffff";
var errorColor = "#e53935";
var okColor = "#2e9d4f";
var warnColor = "#f0a000";

// "Microsoft YaHei" where installed, Debian's Noto CJK otherwise.
function font(families) {
    for (var i = 0; i < families.length; ++i)
        if (families[i] === "Microsoft YaHei")
            return "Microsoft YaHei";
    return "Noto Sans CJK SC";
}

// Font scale, in pixels before the width rate is applied.
var fontSmall = 12;
var fontNormal = 14;
var fontLarge = 16;
var fontTitle = 20;

function widthRate(screenWidth) { return screenWidth * 0.8 / 966; }
function heightRate(screenWidth) { return widthRate(screenWidth) / 1.5337; }
