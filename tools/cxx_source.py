"""Reading C++ sources as the tree's checkers do: comments blanked out,
string and character literals kept as they are."""
import re

# A string or character literal, escapes and all (a backslash before a line
# break carries it on to the next line).
LITERAL = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# A literal, or a comment: a "//" or "/*" inside a literal starts none.  A
# block comment left open runs to the end of the text.
_LITERAL_OR_COMMENT = re.compile(LITERAL.pattern + r'|//[^\n]*|/\*.*?(?:\*/|\Z)', re.S)


def _blank(m):
    text = m.group(0)
    if text[0] in '"\'':
        return text
    return re.sub(r'[^\n]', ' ', text)


def strip_comments(text):
    """text with every comment turned into spaces, its line breaks kept, so
    that each character left stays at its position and on its line."""
    return _LITERAL_OR_COMMENT.sub(_blank, text)
