# The HTML document wrapper and the HTML text helpers on arbitrary markup.
orvanta_add_fuzzer(NAME html_document SOURCES "${CMAKE_CURRENT_LIST_DIR}/HtmlDocumentFuzzer.cpp")
