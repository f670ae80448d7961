# The folder and file names given to attachments, for arbitrary ids and names.
orvanta_add_fuzzer(NAME attachment_paths SOURCES "${CMAKE_CURRENT_LIST_DIR}/AttachmentPathsFuzzer.cpp")
