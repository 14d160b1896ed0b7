# The value grammars of the SVG reader (CSS, transforms, path data, lengths, colours), kept apart
# from the tree and text layout so that they can be read and tested on their own.
set(SVG_READER_GRAMMAR_SOURCES
)
set(SVG_READER_GRAMMAR_TESTS
)
