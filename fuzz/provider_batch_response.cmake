# Multipart batch answers of the mail providers: the content type and body
# taken apart into embedded HTTP responses.
orvanta_add_fuzzer(NAME provider_batch_response SOURCES "${CMAKE_CURRENT_LIST_DIR}/ProviderBatchResponseFuzzer.cpp")
