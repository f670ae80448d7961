// The note kind of the body editor's page, after editor.js in the same
// application world: the document's body is the one editable block (the page
// has no content block), reports carry the body's laid-out height, link
// previews are off and the address rule's Return makes its own line break.
// Its commands read and replace the body, empty the placeholder and drop the
// focus. As in editor.js, every document method is taken from its prototype
// before the document has content.
(function () {
    'use strict';
    var register = window.ovEditorKind;
    if (typeof register !== 'function')
        return;
    var proto = Document.prototype;
    var getById = proto.getElementById;
    var createRangeOf = proto.createRange;
    var createElementOf = proto.createElement;
    var headOf = Object.getOwnPropertyDescriptor(proto, 'head').get;
    var documentElementOf = Object.getOwnPropertyDescriptor(proto, 'documentElement').get;
    var appendChildOf = Node.prototype.appendChild;
    var bodyOf = Object.getOwnPropertyDescriptor(proto, 'body').get;
    var readyStateOf = Object.getOwnPropertyDescriptor(proto, 'readyState').get;
    var innerHtmlOf = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').get;
    var innerHtmlSetOf = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').set;
    var offsetHeightOf = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight').get;
    var setAttributeOf = Element.prototype.setAttribute;
    var matchesOf = Element.prototype.matches;
    var focusOf = HTMLElement.prototype.focus;
    var blurOf = HTMLElement.prototype.blur;
    var getSelection = window.getSelection;
    var addListener = EventTarget.prototype.addEventListener;
    var doc = document;
    var win = window;

    function body() {
        var found = bodyOf.call(doc);
        return found || null;
    }

    // An emptied note has no line to hold the caret (its blocks are empty,
    // hence of no height) and the engine would write before the template's
    // div; its first block keeps a line's height. The style sheet is the
    // page's, outside the body a note is read from.
    function makeEditable() {
        var found = body();
        if (found)
            setAttributeOf.call(found, 'contenteditable', 'true');
        var style = createElementOf.call(doc, 'style');
        style.textContent = 'body > div:first-child { min-height: 1.2em; }';
        var head = headOf.call(doc);
        appendChildOf.call(head || documentElementOf.call(doc), style);
    }

    if (readyStateOf.call(doc) === 'loading')
        addListener.call(doc, 'DOMContentLoaded', makeEditable, true);
    else
        makeEditable();

    function text(args, key) {
        var value = args ? args[key] : undefined;
        return typeof value === 'string' ? value : null;
    }

    register({
        linkPreviews: false,
        // No formatting strip reads the state.
        formatting: false,
        addressReturnHandled: true,
        // The body itself holds the focus, not merely stands as the
        // document's active element (which it is whenever nothing is).
        focused: function () {
            var found = body();
            return !!found && found.isContentEditable === true && matchesOf.call(found, ':focus');
        },
        state: function (given) {
            var found = body();
            given.bodyHeight = found ? offsetHeightOf.call(found) : 0;
        },
        commands: {
            noteBody: function (args, result) {
                var found = body();
                result(found ? innerHtmlOf.call(found) : null);
                return null;
            },
            setNoteBody: function (args) {
                var html = text(args, 'html');
                if (html === null)
                    return 'no value';
                var found = body();
                if (!found)
                    return 'no body';
                innerHtmlSetOf.call(found, html);
                return null;
            },
            // The element stays, emptied; the caret goes just before it, so
            // that what is written takes the outer div's style and not the
            // placeholder's grey.
            clearPlaceholder: function (args, result) {
                var placeholder = getById.call(doc, 'placeholder');
                result(!!placeholder);
                if (!placeholder)
                    return null;
                innerHtmlSetOf.call(placeholder, '');
                var selection = getSelection.call(win);
                if (selection && placeholder.parentNode) {
                    var range = createRangeOf.call(doc);
                    range.setStartBefore(placeholder);
                    range.collapse(true);
                    selection.removeAllRanges();
                    selection.addRange(range);
                }
                return null;
            },
            blur: function () {
                var selection = getSelection.call(win);
                if (selection)
                    selection.removeAllRanges();
                var found = body();
                if (found)
                    blurOf.call(found);
                return null;
            },
            focusContent: function () {
                var found = body();
                if (found && !matchesOf.call(found, ':focus'))
                    focusOf.call(found);
                return null;
            }
        }
    });
})();
