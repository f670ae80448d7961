// The page script of a read-only body, in the application world after
// qwebchannel.js (the body's own scripts never run): words too long for the
// view's width wrap, and the height of the document as laid out goes to the
// view over the bridge, in a report whose state is {height: N}.
//
// The page measures itself whenever its layout may have changed: at attach
// and load, when an image or a font loads or fails, when an animation or a
// transition ends, and whenever the root's or the body's box changes size (a
// reflow at a new width, an image getting its size, CSS at work). Nothing
// waits for fonts or images: a font that never loads leaves the height of
// its fallback. Only growths are reported, as the cell keeps only those.
//
// A growth that follows nothing but the view's own new height comes from a
// layout that depends on it (a root as tall as the view, a 100vh block).
// When the last text or picture still lies inside what was reported, the
// growth is empty box and is left out; otherwise the height is followed,
// from the second such growth in a row at twice the last one, so that it
// soon passes the bounded view's height, past which the view no longer
// follows the cell (MessageWebView::maxViewHeight), and stops there.
(function () {
    'use strict';
    // A body's named elements can shadow the document's own names (an image
    // named "body"): every accessor is taken from its prototype first. Timers
    // do not run in a page without scripts; a message port does.
    var proto = Document.prototype;
    var rootOf = Object.getOwnPropertyDescriptor(proto, 'documentElement').get;
    var bodyOf = Object.getOwnPropertyDescriptor(proto, 'body').get;
    var headOf = Object.getOwnPropertyDescriptor(proto, 'head').get;
    var fontsOf = Object.getOwnPropertyDescriptor(proto, 'fonts').get;
    var createElementOf = proto.createElement;
    var createRangeOf = proto.createRange;
    var createWalkerOf = proto.createTreeWalker;
    var lastChildOf = Object.getOwnPropertyDescriptor(Node.prototype, 'lastChild').get;
    var nodeTypeOf = Object.getOwnPropertyDescriptor(Node.prototype, 'nodeType').get;
    var nodeNameOf = Object.getOwnPropertyDescriptor(Node.prototype, 'nodeName').get;
    var addListener = EventTarget.prototype.addEventListener;
    var boxOf = Element.prototype.getBoundingClientRect;
    var scrollHeightOf = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight').get;
    var win = window;
    var doc = document;
    var styleOf = win.getComputedStyle;
    // Growths in a row that follow only the view's height, at most.
    var chaseLimit = 12;
    var endpoint = null;
    var generation = 0;
    var reported = -1;
    var width = -1;
    var viewport = -1;
    var changed = true;
    var chased = 0;
    var queued = false;
    var watched = [];
    var observer = null;
    var channel = new MessageChannel();

    function height() {
        var root = rootOf.call(doc);
        if (!root)
            return -1;
        var style = styleOf.call(win, root);
        var box = boxOf.call(root).height + (parseFloat(style.marginTop) || 0) + (parseFloat(style.marginBottom) || 0);
        // The scroll height covers what overflows the root's box too.
        return Math.ceil(Math.max(box, scrollHeightOf.call(root)));
    }

    // The bottom of the last text or picture of the body, in the document.
    function lastContentBottom() {
        var body = bodyOf.call(doc);
        if (!body)
            return 0;
        var node = body;
        for (var child = lastChildOf.call(node); child; child = lastChildOf.call(node))
            node = child;
        var walker = createWalkerOf.call(doc, body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
        walker.currentNode = node;
        var range = createRangeOf.call(doc);
        for (var steps = 0; node && node !== body && steps < 5000; node = walker.previousNode(), ++steps) {
            var box = null;
            if (nodeTypeOf.call(node) === 3) {
                if (!/\S/.test(node.data))
                    continue;
                range.selectNodeContents(node);
                box = range.getBoundingClientRect();
            } else if (/^(img|svg|video|canvas|input|button|textarea|select|hr)$/i.test(nodeNameOf.call(node))) {
                box = boxOf.call(node);
            }
            if (box && box.height > 0)
                return box.bottom + win.scrollY;
        }
        return 0;
    }

    function measure() {
        queued = false;
        if (!endpoint)
            return;
        watch();
        var w = win.innerWidth;
        var v = win.innerHeight;
        var h = height();
        var byView = !changed && w === width && v !== viewport;
        changed = false;
        width = w;
        viewport = v;
        if (!(h > reported) || !isFinite(h))
            return;
        if (byView) {
            if (chased >= chaseLimit || lastContentBottom() <= reported)
                return;
            if (++chased > 1)
                h = Math.max(h, 2 * reported);
        } else {
            chased = 0;
        }
        reported = h;
        endpoint.report(generation, { state: { height: h } });
    }

    function later() {
        if (queued)
            return;
        queued = true;
        channel.port2.postMessage(0);
    }
    channel.port1.onmessage = measure;

    function contentChanged() {
        changed = true;
        later();
    }

    // The root and the body, once each exists.
    function watch() {
        if (!observer && typeof win.ResizeObserver === 'function')
            observer = new win.ResizeObserver(later);
        if (!observer)
            return;
        var boxes = [rootOf.call(doc), bodyOf.call(doc)];
        for (var i = 0; i < boxes.length; ++i) {
            if (boxes[i] && watched.indexOf(boxes[i]) < 0) {
                watched.push(boxes[i]);
                observer.observe(boxes[i]);
            }
        }
    }

    function wrapLongWords() {
        var root = rootOf.call(doc);
        if (!root)
            return;
        var style = createElementOf.call(doc, 'style');
        // First in the document: the body's own rules win over it.
        style.textContent = 'html{overflow-wrap:break-word}';
        var head = headOf.call(doc) || root;
        head.insertBefore(style, head.firstChild);
    }

    ['load', 'error', 'animationend', 'transitionend'].forEach(function (kind) {
        addListener.call(doc, kind, contentChanged, true);
    });
    addListener.call(win, 'load', contentChanged, true);
    addListener.call(doc, 'DOMContentLoaded', function () {
        wrapLongWords();
        contentChanged();
    }, true);
    var fonts = fontsOf.call(doc);
    if (fonts) {
        addListener.call(fonts, 'loadingdone', contentChanged);
        addListener.call(fonts, 'loadingerror', contentChanged);
        fonts.ready.then(contentChanged);
    }

    new QWebChannel(qt.webChannelTransport, function (webChannel) {
        var bridge = webChannel.objects.bridge;
        bridge.attach(function (given) {
            generation = given;
            endpoint = bridge;
            contentChanged();
        });
    });
})();
