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

    // The page's kind, when a script injected after this one names it
    // through ovEditorKind (this world only, once): its commands (taken
    // before these), what its reports add, how it tells the focus, whether
    // link previews are off and whether the address rule's Return is its
    // own line break.
    var kind = null;
    Object.defineProperty(win, 'ovEditorKind', {
        value: function (given) {
            if (kind || !given || typeof given !== 'object')
                return;
            kind = given;
            if (kind.linkPreviews === false)
                linkPreviewsEnabled = false;
        }
    });

    function kindHas(name) {
        return !!kind && Object.prototype.hasOwnProperty.call(kind, name);
    }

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
        if (kindHas('focused'))
            return kind.focused() === true;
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

    // What the formatting strip shows; a kind without a strip (formatting
    // false) reports the focus alone.
    function state() {
        if (kindHas('formatting') && kind.formatting === false)
            return { focused: focused() };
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
        if (kindHas('state'))
            kind.state(given);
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
        if (kindHas('commands') && Object.prototype.hasOwnProperty.call(kind.commands, name)) {
            var kindError = kind.commands[name](args, function (result) { commandResult = result; });
            return typeof kindError === 'string' ? kindError : null;
        }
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
        if (name === 'insertSignatureImage')
            return insertSignatureImage(args);
        if (Object.prototype.hasOwnProperty.call(keyCommands, name))
            return keyCommands[name](args);
        var filed = performFiles(name, args);
        if (filed !== undefined)
            return filed;
        if (name === 'presendState')
            return presendState();
        if (name === 'focusContent') {
            var content = getById.call(doc, 'ov-content');
            if (content)
                content.focus();
            return null;
        }
        if (Object.prototype.hasOwnProperty.call(dressingCommands, name))
            return dressingCommands[name](args);
        return 'unknown command';
    }

    // ---- Close bars and the editor's style sheet ----
    // The close bars the library's scripts put on the rich blocks go in one
    // sweep before a send; the style sheet comes from C++, rule by rule.
    var getByClassOf = Element.prototype.getElementsByClassName;
    var getByTagOf = proto.getElementsByTagName;
    var createTextNodeOf = proto.createTextNode;
    var appendChildOf = Node.prototype.appendChild;
    var removeChildOf = Node.prototype.removeChild;
    var parentNodeOf = Object.getOwnPropertyDescriptor(Node.prototype, 'parentNode').get;

    function stripCloseButtons() {
        var body = bodyOf.call(doc);
        if (!body)
            return null;
        // The collection is live: its first bar goes each time (with any
        // bar inside it).
        var bars = getByClassOf.call(body, 'ov-lp-close-buttons');
        while (bars.length > 0) {
            var bar = bars[0];
            var parent = parentNodeOf.call(bar);
            if (!parent)
                break;
            removeChildOf.call(parent, bar);
        }
        return null;
    }

    function addStyleSheet(args) {
        var rules = args ? args.rules : undefined;
        if (!Array.isArray(rules))
            return 'no rules';
        var head = getByTagOf.call(doc, 'head')[0];
        if (!head)
            return null;
        var style = createElementOf.call(doc, 'style');
        setAttributeOf.call(style, 'type', 'text/css');
        for (var i = 0; i < rules.length; ++i) {
            if (typeof rules[i] === 'string')
                appendChildOf.call(style, createTextNodeOf.call(doc, rules[i]));
        }
        appendChildOf.call(head, style);
        return null;
    }

    // A calendar box closed leaves its block empty: the block goes too, or
    // the page would still count as holding an invitation or offered times.
    function dropEmptyCalendarBlock(block) {
        if (!block || block.nodeType !== 1)
            return;
        var id = getAttributeOf.call(block, 'id');
        if (id !== 'ov-calendar-invite' && id !== 'ov-calendar-availability')
            return;
        if (block.firstElementChild)
            return;
        var parent = parentNodeOf.call(block);
        if (parent)
            removeChildOf.call(parent, block);
    }

    var dressingCommands = { stripCloseButtons: stripCloseButtons, addStyleSheet: addStyleSheet };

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
                dropEmptyCalendarBlock(parent);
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

    // The composer's keys: Tab over a template's placeholders, a tab typed
    // into the body. A placeholder's own click handler never runs (the
    // page's scripts are off): its click here calls selectOvVar, which the
    // composer defines in this world with the template, and only a function
    // defined there, never one of the document's named elements.
    var querySelectorOf = proto.querySelector;
    var keyCommands = {
        selectPlaceholder: function () {
            var first = querySelectorOf.call(doc, '.data-ov-var');
            commandResult = !!first;
            if (!first)
                return null;
            var selection = getSelection.call(win);
            if (selection && selection.rangeCount > 0) {
                var range = selection.getRangeAt(0);
                range.setStart(first, 0);
                range.setEndAfter(first);
                selection.removeAllRanges();
                selection.addRange(range);
            } else if (selection) {
                selection.removeAllRanges();
            }
            first.click();
            // Handled (no longer a placeholder): the whole element selected
            // from outside, as it is not editable, so that typing replaces it.
            selection = getSelection.call(win);
            if (selection && !classListOf.call(first).contains('data-ov-var') && first.parentNode) {
                var whole = createRange.call(doc);
                whole.selectNode(first);
                selection.removeAllRanges();
                selection.addRange(whole);
            }
            return null;
        },
        insertTab: function () {
            run('insertText', '\t');
            return null;
        }
    };

    function placeholderClicked(event) {
        for (var node = event.target; node; node = node.parentNode) {
            if (node.nodeType === 1 && classListOf.call(node).contains('data-ov-var')) {
                if (Object.prototype.hasOwnProperty.call(win, 'selectOvVar') && typeof win.selectOvVar === 'function')
                    win.selectOvVar(node);
                return;
            }
        }
    }
    addListener.call(doc, 'click', placeholderClicked, true);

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
        addPreviewRequests(report.state);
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

    // Files, link previews, attachment cards and the Enter rule.
    //
    // A line that holds nothing but a web address becomes a link preview
    // when Enter ends it: the page puts the plain link in its block at once,
    // before the engine's own line break (a round trip first would clear a
    // later line), and reports the address and the block's id; the composer
    // fetches the preview and fills the block. Every text that goes into the
    // page's markup is escaped, as text and as attribute value.
    var randomValuesOf = Crypto.prototype.getRandomValues;
    var cryptoObject = win.crypto;
    var insertBeforeOf = Node.prototype.insertBefore;
    var appendChildOf = Node.prototype.appendChild;
    var containsOf = Node.prototype.contains;
    var outerHtmlOf = Object.getOwnPropertyDescriptor(Element.prototype, 'outerHTML').get;
    var linkPreviewsEnabled = true;
    var previewRequests = [];
    var fileCommands = { setLinkPreviews: false, insertLinkPreview: true, fillLinkPreview: true,
        insertInlineImage: true, insertAttachmentCard: true, setInlineSource: true, insertNewline: true };

    function changesFiles(name) {
        return fileCommands[name] === true;
    }

    function escapeMarkup(value) {
        return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
            .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
    }

    function plainLink(url) {
        var escaped = escapeMarkup(url);
        return '<a href="' + escaped + '">' + escaped + '</a>';
    }

    // An object id: 24 lower-case hexadecimal digits.
    function mintId() {
        var bytes = new Uint8Array(12);
        randomValuesOf.call(cryptoObject, bytes);
        var seconds = Math.floor(Date.now() / 1000);
        for (var i = 3; i >= 0; --i) {
            bytes[i] = seconds & 0xff;
            seconds = Math.floor(seconds / 256);
        }
        var id = '';
        for (var j = 0; j < bytes.length; ++j)
            id += (bytes[j] < 16 ? '0' : '') + bytes[j].toString(16);
        return id;
    }

    function moveSelection(alter, direction, granularity) {
        var selection = getSelection.call(win);
        if (selection && selection.rangeCount)
            selection.modify(alter, direction, granularity);
    }

    // The signature of the draft: the one in the content block, never one
    // of the quoted mail.
    function contentSignature() {
        var content = getById.call(doc, 'ov-content');
        var signature = getById.call(doc, 'osignature');
        return content && signature && containsOf.call(content, signature) ? signature : null;
    }

    // Before the signature, else at the end of the content block; false when
    // there is no place.
    function placeBlock(block) {
        var signature = contentSignature();
        if (signature) {
            if (!signature.parentNode)
                return false;
            insertBeforeOf.call(signature.parentNode, block, signature);
            return true;
        }
        var content = getById.call(doc, 'ov-content');
        if (!content)
            return false;
        appendChildOf.call(content, block);
        return true;
    }

    // Whether the caret stands in a paragraph of the content that holds
    // text: the engine merges a block put in there into the paragraph (a
    // division cannot sit in one), losing the block and its id.
    var closestOf = Element.prototype.closest;
    var textContentOf = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent').get;

    function caretInFilledParagraph() {
        var selection = getSelection.call(win);
        if (!selection || selection.rangeCount === 0)
            return false;
        var node = selection.getRangeAt(0).startContainer;
        while (node && node.nodeType !== 1)
            node = parentNodeOf.call(node);
        var paragraph = node ? closestOf.call(node, 'p') : null;
        var content = getById.call(doc, 'ov-content');
        if (!paragraph || !content || !containsOf.call(content, paragraph))
            return false;
        var value = textContentOf.call(paragraph);
        return typeof value === 'string' && value.replace(/\u00a0/g, ' ').trim() !== '';
    }

    // The plain link in its preview block (blockId), or alone with previews
    // off (no blockId); replaceLine clears the caret's line first, else a
    // paragraph with text is broken at the caret so the block gets a line
    // of its own.
    function insertPreviewBlock(url, blockId, replaceLine) {
        if (!replaceLine && blockId !== null && caretInFilledParagraph())
            run('insertParagraph');
        if (replaceLine) {
            moveSelection('move', 'backward', 'lineboundary');
            moveSelection('extend', 'forward', 'lineboundary');
            var selection = getSelection.call(win);
            if (selection && !selection.isCollapsed)
                run('delete');
            run('insertParagraph');
            moveSelection('move', 'backward', 'line');
        }
        if (blockId === null)
            run('insertHTML', plainLink(url) + '</div><div>');
        else
            run('insertHTML', '<div id=' + blockId + '>' + plainLink(url) + '</div><div></div>');
        run('insertParagraph');
        moveSelection('move', 'backward', 'line');
    }

    // The address when the caret's line holds nothing else, outside lists
    // and links; null otherwise.
    function addressLine() {
        var selection = getSelection.call(win);
        if (!selection || selection.rangeCount === 0)
            return null;
        var node = selection.getRangeAt(0).endContainer;
        if (!node)
            return null;
        var value = node.textContent;
        if (typeof value !== 'string')
            return null;
        var pieces = value.split(' ');
        var piece = pieces[pieces.length - 1];
        var parent = node.parentNode;
        if (!parent || !parent.nodeName)
            return null;
        if (value !== piece || (piece.indexOf('http') !== 0 && piece.indexOf('www') !== 0))
            return null;
        if (parent.nodeName === 'LI' || parent.nodeName === 'A')
            return null;
        var first = node.firstChild;
        if (first && first.nodeName === 'LI')
            return null;
        if (first && first.firstChild && first.firstChild.nodeName === 'A')
            return null;
        return piece;
    }

    function enterPressed(event) {
        if (event.key !== 'Enter' || event.shiftKey || event.altKey || event.ctrlKey || event.metaKey
            || event.isComposing || !focused())
            return;
        var url = null;
        try {
            url = addressLine();
        } catch (e) {
            url = null;
        }
        if (url === null)
            return;
        var id = linkPreviewsEnabled ? mintId() : null;
        try {
            insertPreviewBlock(url, id === null ? null : 'ov-lp-id-' + id, true);
        } catch (e) {
            return;
        }
        if (id !== null) {
            previewRequests.push({ url: url, id: id });
            note('input');
        }
        if (kindHas('addressReturnHandled') && kind.addressReturnHandled === true) {
            event.preventDefault();
            return;
        }
        // The engine's own line break follows.
    }

    function addPreviewRequests(state) {
        if (previewRequests.length === 0)
            return;
        state.linkPreviews = previewRequests;
        previewRequests = [];
    }

    // The engine's line break after the Return rule may split the block: a
    // copy under the same id keeps the plain link below the filled preview.
    // The copies lose the id and that link; what was typed into them stays.
    function dropSplitCopies(block, id, url) {
        var copies = queryAll.call(doc, '[id="' + id + '"]');
        for (var i = 0; i < copies.length; ++i) {
            var copy = copies[i];
            if (copy === block)
                continue;
            copy.removeAttribute('id');
            if (url === null)
                continue;
            var links = copy.getElementsByTagName('a');
            for (var j = links.length - 1; j >= 0; --j) {
                var link = links[j];
                if (getAttributeOf.call(link, 'href') === url && textContentOf.call(link) === url && link.parentNode)
                    link.parentNode.removeChild(link);
            }
        }
    }

    function blockIdOf(args) {
        var id = text(args, 'id');
        return id !== null && /^ov-lp-id-[0-9a-f]{24}$/.test(id) ? id : null;
    }

    // The commands of this section; undefined for any other name.
    function performFiles(name, args) {
        if (!Object.prototype.hasOwnProperty.call(fileCommands, name))
            return undefined;
        if (name === 'setLinkPreviews') {
            linkPreviewsEnabled = !!args && args.enabled === true;
            return null;
        }
        if (name === 'insertNewline') {
            run('insertParagraph');
            return null;
        }
        if (name === 'insertLinkPreview') {
            var url = text(args, 'url');
            var enabled = !!args && args.enabled === true;
            var blockId = blockIdOf(args);
            if (url === null || (enabled && blockId === null))
                return 'no value';
            insertPreviewBlock(url, enabled ? blockId : null, !!args && args.replaceLine === true);
            return null;
        }
        if (name === 'fillLinkPreview') {
            var filled = blockIdOf(args);
            var preview = text(args, 'html');
            if (filled === null || preview === null)
                return 'no value';
            var block = getById.call(doc, filled);
            commandResult = !!block;
            if (block) {
                moveSelection('move', 'forward', 'lineboundary');
                innerHtmlSetOf.call(block, '<div><br></div>' + preview);
                dropSplitCopies(block, filled, text(args, 'url'));
            }
            return null;
        }
        if (name === 'insertInlineImage')
            return insertInlineImage(args);
        if (name === 'insertAttachmentCard')
            return insertAttachmentCard(args);
        if (name === 'setInlineSource') {
            var imageId = text(args, 'id');
            var source = text(args, 'src');
            if (imageId === null || source === null)
                return 'no value';
            var image = imageId === '' ? null : getById.call(doc, 'ov-inline-id-' + imageId);
            commandResult = !!image;
            if (image)
                setAttributeOf.call(image, 'src', source);
            return null;
        }
        return 'unknown command';
    }

    // A template's image also names its attachment and its template
    // ("attachmentId", "templateId"), which the template store's clean-up
    // reads to point it at its cloud copy.
    function insertInlineImage(args) {
        var id = text(args, 'id');
        var source = text(args, 'src');
        if (id === null || id === '' || source === null)
            return 'no value';
        var attachmentId = text(args, 'attachmentId');
        var templateId = text(args, 'templateId');
        var imageId = 'ov-inline-id-' + id;
        if (args.atCaret === true) {
            var marks = '';
            if (attachmentId !== null)
                marks += ' data-ov-attachment-id="' + escapeMarkup(attachmentId) + '"';
            if (templateId !== null)
                marks += ' data-ov-template-id="' + escapeMarkup(templateId) + '"';
            run('insertHTML', '<img id="' + escapeMarkup(imageId) + '" class="ov-inline"' + marks
                + ' style="max-width:100%" src="' + escapeMarkup(source) + '">');
            commandResult = !!getById.call(doc, imageId);
            return null;
        }
        var image = createElementOf.call(doc, 'img');
        setAttributeOf.call(image, 'id', imageId);
        image.className = 'ov-inline';
        if (attachmentId !== null)
            setAttributeOf.call(image, 'data-ov-attachment-id', attachmentId);
        if (templateId !== null)
            setAttributeOf.call(image, 'data-ov-template-id', templateId);
        setAttributeOf.call(image, 'style', 'max-width: 100%');
        setAttributeOf.call(image, 'src', source);
        var wrapper = createElementOf.call(doc, 'div');
        innerHtmlSetOf.call(wrapper, outerHtmlOf.call(image) + '<br><br>');
        commandResult = placeBlock(wrapper);
        return null;
    }

    function insertAttachmentCard(args) {
        var id = text(args, 'id');
        var card = text(args, 'html');
        if (id === null || id === '' || card === null)
            return 'no value';
        if (args.atCaret === true) {
            run('insertParagraph');
            run('insertHTML', '<div class="data-ov-attachment" id ="' + escapeMarkup(id) + '"></div><div><br></div>');
            run('insertParagraph');
            moveSelection('move', 'backward', 'line');
            var block = getById.call(doc, id);
            commandResult = !!block;
            if (block) {
                moveSelection('move', 'forward', 'lineboundary');
                innerHtmlSetOf.call(block, card);
            }
            return null;
        }
        if (!getById.call(doc, 'ov-content')) {
            commandResult = false;
            return null;
        }
        var wrapper = createElementOf.call(doc, 'div');
        var element = createElementOf.call(doc, 'div');
        setAttributeOf.call(element, 'id', id);
        innerHtmlSetOf.call(element, card);
        innerHtmlSetOf.call(wrapper, outerHtmlOf.call(element) + '<br><div></div>');
        commandResult = placeBlock(wrapper);
        return null;
    }

    // ---- Signature pictures ----
    // A picture of an account's signature goes in at the caret, or at the end
    // of the content block when the caret is elsewhere (a drop on an editor
    // never clicked), as the signature's marker: the image id, a plain
    // identifier, and the name the page's folder serves its file under. The
    // result tells whether the marker is in the page.
    function insertSignatureImage(args) {
        var id = text(args, 'id');
        var source = text(args, 'src');
        if (id === null || !/^[A-Za-z0-9_-]+$/.test(id) || source === null)
            return 'no value';
        var content = getById.call(doc, 'ov-content');
        var selection = getSelection.call(win);
        if (!content || !selection) {
            commandResult = false;
            return null;
        }
        var inside = selection.rangeCount > 0
            && containsOf.call(content, selection.getRangeAt(0).commonAncestorContainer);
        if (!inside) {
            content.focus();
            var end = createRange.call(doc);
            end.selectNodeContents(content);
            end.collapse(false);
            selection.removeAllRanges();
            selection.addRange(end);
        }
        run('insertHTML', '<img data-ov-signature-image-id = "' + escapeMarkup(id) + '" src="' + escapeMarkup(source)
            + '">');
        commandResult = queryAll.call(doc, '#ov-content [data-ov-signature-image-id="' + id + '"]').length > 0;
        return null;
    }

    addListener.call(doc, 'keydown', enterPressed, true);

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
                    || name === 'controlLink' || changesFiles(name);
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
