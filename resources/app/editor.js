// The editing logic of a body editor's page. It runs in the application world,
// where the received mail in the document cannot reach it, and talks to C++
// only through the "bridge" object of the web channel: commands come in by
// name with JSON arguments and are answered with the state after them; what
// happens in the page is reported at most once per task.
//
// The document's own names can shadow the document's methods (an element
// named "getElementById"), so every document method is taken from the
// prototype before the document has any content.
(function () {
    'use strict';
    var proto = Document.prototype;
    var getById = proto.getElementById;
    var exec = proto.execCommand;
    var createRange = proto.createRange;
    var queryState = proto.queryCommandState;
    var queryValue = proto.queryCommandValue;
    var activeElementOf = Object.getOwnPropertyDescriptor(proto, 'activeElement').get;
    var readyStateOf = Object.getOwnPropertyDescriptor(proto, 'readyState').get;
    var bodyOf = Object.getOwnPropertyDescriptor(proto, 'body').get;
    var queryAll = proto.querySelectorAll;
    var innerHtmlOf = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').get;
    var innerHtmlSetOf = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').set;
    var setAttributeOf = Element.prototype.setAttribute;
    var offsetHeightOf = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight').get;
    var anchorHrefOf = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, 'href').get;
    var getAttributeOf = Element.prototype.getAttribute;
    var hasAttributeOf = Element.prototype.hasAttribute;
    var createElementOf = proto.createElement;
    var classListOf = Object.getOwnPropertyDescriptor(Element.prototype, 'classList').get;
    // The global's own operations: no element name can shadow them.
    var getSelection = window.getSelection;
    var addListener = EventTarget.prototype.addEventListener;
    var doc = document;
    var win = window;

    var bridge = null;
    var generation = 0;
    var pending = null;
    var flushing = false;
    var focusedReported = false;
    var channel = new MessageChannel();
    // The user's edits of the page so far: an undo record of the composer
    // holds the count at its registration.
    var edits = 0;
    // What the last command found, given with its answer.
    var commandResult;
    // The history as last reported: it is sent again only when it changed.
    var reportedHistory = null;

    function isEditable(node) {
        return !!node && node.isContentEditable === true;
    }

    function focused() {
        return isEditable(activeElementOf.call(doc));
    }

    function commandState(name) {
        try {
            return queryState.call(doc, name) === true;
        } catch (e) {
            return false;
        }
    }

    function commandValue(name) {
        try {
            var value = queryValue.call(doc, name);
            return typeof value === 'string' ? value : '';
        } catch (e) {
            return '';
        }
    }

    function anchorHref() {
        var selection = getSelection.call(win);
        var anchor = selection ? selection.anchorNode : null;
        var parent = anchor ? anchor.parentNode : null;
        var href = parent ? parent.href : '';
        return typeof href === 'string' ? href : '';
    }

    // What the formatting strip shows.
    function state() {
        return {
            bold: commandState('bold'),
            italic: commandState('italic'),
            underline: commandState('underline'),
            unorderedList: commandState('insertUnorderedList'),
            orderedList: commandState('insertOrderedList'),
            fontName: commandValue('FontName'),
            fontSize: commandValue('FontSize'),
            href: anchorHref(),
            focused: focused()
        };
    }

    // What the composer keeps of its page, in a page that has a content
    // block: the content's HTML (with withContent), the history's when it
    // changed since the last report, the body's height, the count of
    // template placeholders and which calendar blocks are present.
    function composerState(withContent) {
        var content = getById.call(doc, 'ov-content');
        if (!content)
            return null;
        var fields = {
            calendarInvite: !!getById.call(doc, 'ov-calendar-invite'),
            calendarAvailability: !!getById.call(doc, 'ov-calendar-availability'),
            variables: queryAll.call(doc, '.data-ov-var').length,
            edits: edits
        };
        var body = bodyOf.call(doc);
        fields.bodyHeight = body ? offsetHeightOf.call(body) : 0;
        if (withContent)
            fields.content = innerHtmlOf.call(content);
        var history = getById.call(doc, 'ov-history');
        var historyHtml = history ? innerHtmlOf.call(history) : null;
        if (historyHtml !== reportedHistory) {
            fields.history = historyHtml;
            reportedHistory = historyHtml;
        }
        return fields;
    }

    function withComposer(given, withContent) {
        var composer = composerState(withContent);
        if (composer)
            given.composer = composer;
        return given;
    }

    function run(name, value) {
        exec.call(doc, name, false, value);
    }

    // With the caret inside a link, the link as a whole: changing or
    // removing a link needs it selected, and the engine does nothing for a
    // bare caret.
    function selectEnclosingLink() {
        var selection = getSelection.call(win);
        if (!selection || !selection.isCollapsed || !selection.anchorNode)
            return;
        for (var node = selection.anchorNode; node; node = node.parentNode) {
            if (node.nodeType === 1 && node.localName === 'a' && node.hasAttribute('href')) {
                var range = createRange.call(doc);
                range.selectNodeContents(node);
                selection.removeAllRanges();
                selection.addRange(range);
                return;
            }
        }
    }

    function text(args, key) {
        var value = args ? args[key] : undefined;
        return typeof value === 'string' ? value : null;
    }

    // The commands, each taking the arguments and returning an error text or
    // nothing.
    var plain = {
        bold: 'bold', italic: 'italic', underline: 'underline', indent: 'indent', outdent: 'outdent',
        insertOrderedList: 'insertOrderedList', insertUnorderedList: 'insertUnorderedList',
        justifyFull: 'justifyFull', justifyLeft: 'justifyLeft', justifyRight: 'justifyRight',
        justifyCenter: 'justifyCenter', unlink: 'unlink'
    };
    var valued = { fontName: 'fontName', fontSize: 'fontSize', createLink: 'CreateLink', insertImage: 'insertImage',
        insertText: 'insertText' };

    function perform(name, args) {
        if (name === 'state')
            return null;
        if (name === 'unlink' || name === 'createLink')
            selectEnclosingLink();
        if (Object.prototype.hasOwnProperty.call(plain, name)) {
            run(plain[name]);
            return null;
        }
        if (Object.prototype.hasOwnProperty.call(valued, name)) {
            var value = text(args, 'value');
            if (value === null)
                return 'no value';
            run(valued[name], value);
            return null;
        }
        if (name === 'stepFontSize') {
            var by = args ? args.by : undefined;
            if (typeof by !== 'number' || !isFinite(by) || Math.floor(by) !== by)
                return 'no step';
            var size = commandValue('FontSize');
            // A mixed selection has no size: nothing changes.
            if (/^[0-9]+$/.test(size))
                run('fontSize', String(parseInt(size, 10) + by));
            return null;
        }
        if (name === 'setContentEditable') {
            var editable = args ? args.value : undefined;
            if (editable !== 'true' && editable !== 'false')
                return 'no value';
            var ids = ['ov-content', 'ov-history'];
            for (var i = 0; i < ids.length; ++i) {
                var block = getById.call(doc, ids[i]);
                if (block)
                    setAttributeOf.call(block, 'contentEditable', editable);
            }
            return null;
        }
        if (name === 'composerState')
            return null;
        if (name === 'controlLink')
            return controlLink(args);
        if (name === 'checkUnorderedList') {
            autoList(unorderedRule);
            return null;
        }
        if (name === 'checkOrderedList') {
            autoList(orderedRule);
            return null;
        }
        if (name === 'replaceSignature') {
            var html = text(args, 'html');
            if (html === null)
                return 'no value';
            var signature = getById.call(doc, 'osignature');
            var old = signature ? innerHtmlOf.call(signature) : '';
            if (signature && old !== '') {
                innerHtmlSetOf.call(signature, html);
                commandResult = old;
            } else {
                commandResult = null;
            }
            return null;
        }
        if (name === 'restoreBlock') {
            var blockId = text(args, 'id');
            var before = text(args, 'html');
            if (blockId === null || before === null)
                return 'no value';
            var block = blockId === '' ? null : getById.call(doc, blockId);
            commandResult = !!block;
            if (block) {
                innerHtmlSetOf.call(block, before + '<div></div>');
                var selection = getSelection.call(win);
                if (selection) {
                    selection.modify('move', 'forward', 'lineboundary');
                    run('insertParagraph');
                }
            }
            return null;
        }
        if (name === 'presendState')
            return presendState();
        if (name === 'focusContent') {
            var content = getById.call(doc, 'ov-content');
            if (content)
                content.focus();
            return null;
        }
        return 'unknown command';
    }

    // Sending: what the checks before a send read, in one answer: the count
    // of template placeholders left and the inner HTML of the content and
    // signature blocks (null for a block the page lacks).
    function presendState() {
        var content = getById.call(doc, 'ov-content');
        var signature = getById.call(doc, 'osignature');
        commandResult = {
            variables: queryAll.call(doc, '.data-ov-var').length,
            content: content ? innerHtmlOf.call(content) : null,
            signature: signature ? innerHtmlOf.call(signature) : null
        };
        return null;
    }

    // A close or plain-link control of a block, by the element's id: the
    // result names the calendar box closed ("invite", "availability"), or
    // tells that the element was found (true) or not (false).
    function controlLink(args) {
        var kind = text(args, 'kind');
        var id = text(args, 'id');
        if ((kind !== 'close' && kind !== 'linkonly') || id === null)
            return 'no link';
        var element = id === '' ? null : getById.call(doc, id);
        if (!element || !element.parentNode) {
            commandResult = false;
            return null;
        }
        commandResult = true;
        if (kind === 'close') {
            var classes = classListOf.call(element);
            if (classes.contains('ov-calendar-invite'))
                commandResult = 'invite';
            else if (classes.contains('ov-calendar-availability'))
                commandResult = 'availability';
            var parent = element.parentNode;
            if (parent.nodeType === 1 && classListOf.call(parent).contains('data-ov-attachment')) {
                if (parent.parentNode)
                    parent.parentNode.removeChild(parent);
            } else {
                parent.removeChild(element);
            }
            return null;
        }
        // Only a web address becomes a plain link; anything else leaves the
        // preview as it is.
        var url = hasAttributeOf.call(element, 'url') ? getAttributeOf.call(element, 'url') : null;
        if (typeof url === 'string' && /^https?:/i.test(url.trim())) {
            var link = createElementOf.call(doc, 'a');
            link.textContent = url;
            setAttributeOf.call(link, 'href', url);
            element.parentNode.replaceChild(link, element);
        }
        return null;
    }

    // Automatic lists: a text node holding only the marker, typed at the
    // start of a line, becomes a list item of that kind.
    var unorderedRule = { pattern: /[*]\s/, length: 2, command: 'insertUnorderedList' };
    var orderedRule = { pattern: /1\.\s/, length: 3, command: 'insertOrderedList' };
    var segmenter = typeof Intl === 'object' && Intl.Segmenter ? new Intl.Segmenter() : null;

    function graphemes(value) {
        if (!segmenter)
            return value.length;
        var count = 0;
        var iterator = segmenter.segment(value)[Symbol.iterator]();
        for (var step = iterator.next(); !step.done; step = iterator.next())
            ++count;
        return count;
    }

    function autoList(rule) {
        var selection = getSelection.call(win);
        if (!selection || selection.rangeCount === 0)
            return;
        var node = selection.getRangeAt(0).startContainer;
        if (!node || node.nodeType !== 3 || !isEditable(node.parentNode))
            return;
        var value = node.nodeValue;
        if (typeof value !== 'string' || commandState(rule.command))
            return;
        if (!rule.pattern.test(value) || graphemes(value) !== rule.length)
            return;
        run(rule.command);
        var after = getSelection.call(win);
        var item = after && after.rangeCount ? after.getRangeAt(0).startContainer : null;
        if (item && item.nodeType === 3)
            item.nodeValue = '';
    }

    // A click on a link: the engine follows none in an editable block, and
    // none is followed here; the composer decides.
    function linkClicked(event) {
        if (event.button !== 0)
            return;
        for (var node = event.target; node; node = node.parentNode) {
            if (node.nodeType === 1 && node.localName === 'a' && hasAttributeOf.call(node, 'href')) {
                event.preventDefault();
                var href = anchorHrefOf.call(node);
                if (typeof href === 'string' && href !== '') {
                    if (!pending)
                        pending = {};
                    pending.clickedHref = href;
                    note('link');
                }
                return;
            }
        }
    }

    function flush() {
        flushing = false;
        if (!bridge || !pending)
            return;
        var report = pending;
        pending = null;
        var now = focused();
        if (now !== focusedReported) {
            if (now)
                report.focusIn = true;
            else
                report.focusOut = true;
            focusedReported = now;
        }
        report.state = withComposer(state(), !!(report.input || report.loaded));
        if (typeof report.clickedHref === 'string')
            report.state.clickedLink = report.clickedHref;
        bridge.report(generation, report);
    }

    function note(kind) {
        if (!pending)
            pending = {};
        pending[kind] = true;
        if (!flushing && bridge) {
            flushing = true;
            channel.port2.postMessage(0);
        }
    }

    channel.port1.onmessage = flush;

    addListener.call(doc, 'selectionchange', function () { note('selection'); }, true);
    addListener.call(doc, 'input', function () {
        ++edits;
        // The list rules run here, where the caret and its node are the
        // ones just typed into.
        try {
            autoList(unorderedRule);
            autoList(orderedRule);
        } catch (e) {
        }
        note('input');
    }, true);
    addListener.call(doc, 'click', linkClicked, true);
    addListener.call(doc, 'focusin', function () { note('focus'); }, true);
    addListener.call(doc, 'focusout', function () { note('focus'); }, true);

    function loaded() {
        note('loaded');
    }

    new QWebChannel(qt.webChannelTransport, function (webChannel) {
        var endpoint = webChannel.objects.bridge;
        endpoint.command.connect(function (forGeneration, serial, name, args) {
            if (forGeneration !== generation)
                return;
            var error = null;
            commandResult = undefined;
            try {
                error = perform(name, args);
            } catch (e) {
                error = 'failed';
            }
            if (error !== null)
                endpoint.answer(generation, serial, { error: name + ': ' + error });
            else {
                // The commands that change the content answer with it.
                var withContent = name === 'composerState' || name === 'replaceSignature' || name === 'restoreBlock'
                    || name === 'controlLink';
                var answered = withComposer(state(), withContent);
                if (commandResult !== undefined)
                    answered.commandResult = commandResult;
                endpoint.answer(generation, serial, { state: answered });
            }
        });
        endpoint.attach(function (given) {
            generation = given;
            bridge = endpoint;
            if (readyStateOf.call(doc) === 'complete')
                loaded();
            else
                addListener.call(win, 'load', loaded, true);
            if (pending && !flushing) {
                flushing = true;
                channel.port2.postMessage(0);
            }
        });
    });
})();
