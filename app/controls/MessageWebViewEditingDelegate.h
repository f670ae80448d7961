#pragma once

class QUrl;

namespace orvanta {

class MessageWebView;

// What an editing MessageWebView tells its owner of its page, each once per
// report, in this order within one report: loaded, editing began, changed,
// selection changed, editing ended. The view's lastState() holds the state
// the report carried. Every operation does nothing unless overridden.
class MessageWebViewEditingDelegate {
public:
    virtual ~MessageWebViewEditingDelegate() = default;
    // The document is loaded and its commands are answered.
    virtual void webViewDidFinishLoad(MessageWebView *) { }
    // The focus is going into an editable block; asked before
    // webViewDidBeginEditing, whose answer editing never waits for.
    virtual bool webViewShouldBeginEditing(MessageWebView *) { return true; }
    // The focus went into an editable block.
    virtual void webViewDidBeginEditing(MessageWebView *) { }
    // The content changed.
    virtual void webViewDidChange(MessageWebView *) { }
    virtual void webViewDidChangeSelection(MessageWebView *) { }
    // The focus left every editable block.
    virtual void webViewDidEndEditing(MessageWebView *) { }
    // A link in the page was clicked (with the primary button), its address
    // resolved against the page; the page itself followed nothing.
    virtual void webViewDidClickLink(MessageWebView *, const QUrl &) { }
};

} // namespace orvanta
