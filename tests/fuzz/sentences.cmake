# Reading aloud: arbitrary bytes as a paragraph's text and HTML, its German
# sentences, their pieces and the marking of each. Seeds: corpus/sentences.
kestrava_add_fuzzer(fuzz_sentences SOURCES fuzz_sentences.cpp LIBRARIES kestrava_speech kestrava_reading Qt6::Core
  SEEDS sentences)
