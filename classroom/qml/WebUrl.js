.pragma library

// Addresses a server or a peer names (media, exercise pictures) are loaded
// only from the web: "http" or "https" with a host, never a local file or a
// resource. The C++ side applies the same rule (common/weburl).
function allowed(url) {
    return /^\s*https?:\/\/[^\/\s?#@]+/i.test(String(url === undefined || url === null ? "" : url))
}

// url when it may be loaded, else "" (which loads nothing).
function orEmpty(url) {
    return allowed(url) ? String(url).trim() : ""
}
