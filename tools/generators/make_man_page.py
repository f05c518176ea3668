#!/usr/bin/env python3
"""Writes the program's manual page (section 1) from its own --help, the one source of its key
help, as docs/keys.txt and the README's key table are held to it, with the paths the package
installs under PREFIX and what the window reads of the desktop.

The help is paragraphs: the usage line, what the program does, "Keys:" with a table of two
columns, what it reads, and "Options:" with another such table, and where the system has any, "Environment:" with a
table of the variables the program reads.
Usage: tools/generators/make_man_page.py HELP_FILE VERSION DATE PREFIX OUTPUT
"""
import re
import sys


def roff(text):
    # Backslashes and a leading dot or quote would be read as requests.
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return re.sub(r"^([.'])", r'\\&\1', text)


def table(lines):
    rows = []
    for line in lines:
        key, _, meaning = line.strip().partition('  ')
        # A meaning that goes on below its key's line has no key of its own.
        if line.startswith(' ' * 8) and rows:
            rows[-1][1] += ' ' + line.strip()
        else:
            rows.append([key.strip(), meaning.strip()])
    out = []
    for key, meaning in rows:
        out += ['.TP', '.B ' + roff(key), roff(meaning)]
    return out


# What the window reads of the desktop besides the help's variables, as help table rows.
WINDOW_ENVIRONMENT = [
    '  GDK_SCALE            a whole number of window pixels for each of the picture\'s',
    '                       pixels, as GTK programs read it; it wins over Xft.dpi',
    '  Xft.dpi              not a variable but the X resource (xrdb), which GNOME and KDE',
    '                       set from the desktop\'s scale: the window takes its value over',
    '                       96, rounded down, pixels for each pixel, as many as the work',
    '                       area holds with the window\'s frame, and follows a change of it',
    '                       while it runs',
]


def files(prefix):
    out = []
    for path, meaning in [
            (f'{prefix}/bin/lightdemo', 'the command, which starts the program in the folder of its picture'),
            (f'{prefix}/libexec/lightdemo/lightdemo', 'the program, which reads ow.bmp from its working directory'),
            (f'{prefix}/share/lightdemo/ow.bmp', 'the picture'),
            (f'{prefix}/share/doc/lightdemo/keys.txt', 'the keys, as the KEYS above'),
    ]:
        out += ['.TP', '.I ' + roff(path), roff(meaning)]
    return out + ['.PP', roff(f'Installed under another prefix, or unpacked from the .tar.gz, the same paths lie below '
                             f'that folder in place of {prefix}.')]


def main(help_file, version, date, prefix, output):
    with open(help_file, encoding='utf-8') as f:
        paragraphs = [p.split('\n') for p in f.read().strip().split('\n\n')]
    usage = paragraphs[0][0]
    if not usage.startswith('usage: '):
        sys.exit(f'{help_file}: the help does not start with its usage line')
    name, _, synopsis = usage[len('usage: '):].partition(' ')
    sections = {'Keys:': None, 'Options:': None, 'Environment:': None}
    prose = []
    for paragraph in paragraphs[1:]:
        if paragraph[0] in sections:
            sections[paragraph[0]] = paragraph[1:]
        else:
            prose.append(' '.join(line.strip() for line in paragraph))
    if sections['Keys:'] is None or sections['Options:'] is None or len(prose) < 2:
        sys.exit(f'{help_file}: the help lacks its keys, its options or its description')
    page = [
        f'.TH {name.upper()} 1 "{date}" "{name} {version}" "User Commands"',
        '.SH NAME',
        f'{name} \\- a picture lit by two soft point lights that the keys move',
        '.SH SYNOPSIS',
        f'.B {name}',
        roff(synopsis),
        '.SH DESCRIPTION',
        roff(prose[0]),
        '.SH KEYS',
        *table(sections['Keys:']),
        '.SH OPTIONS',
        *table(sections['Options:']),
        '.SH ENVIRONMENT',
        *(table(sections['Environment:']) if sections['Environment:'] else []),
        *table(WINDOW_ENVIRONMENT),
        '.SH FILES',
        *files(prefix),
        *[line for paragraph in prose[1:] for line in ('.PP', roff(paragraph))],
        '.SH EXIT STATUS',
        '0 when Escape ends it, 1 when no window can be opened or the window system goes away, 2 for an argument it does not know.',
        '.SH SEE ALSO',
        '.BR X (7),',
        '.BR xrdb (1)',
    ]
    with open(output, 'w', encoding='utf-8') as f:
        f.write('\n'.join(page) + '\n')


if __name__ == '__main__':
    if len(sys.argv) != 6:
        sys.exit('usage: tools/generators/make_man_page.py HELP_FILE VERSION DATE PREFIX OUTPUT')
    main(*sys.argv[1:])
