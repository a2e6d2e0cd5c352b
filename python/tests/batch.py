"""The equality test's batch of searches, which the benchmark times too: a slice of the
catalogue and the roots for each group of options, as the API takes them and as the command
reads them."""

ROOTS = ["C", "C#", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]

GROUPS = [
    ({}, []),
    ({"instrument": "ukulele"}, ["--instrument=ukulele"]),
    ({"instrument": "drop-d", "rules": ["no-barre"]}, ["--instrument=drop-d", "--rule=no-barre"]),
    ({"instrument": "mandolin", "rules": []}, ["--instrument=mandolin", "--no-rules"]),
    ({"capo": 2, "order": "ease", "rules": ["inversion=any", "top-note=E"]},
     ["--capo=2", "--order=ease", "--rule=inversion=any", "--rule=top-note=E"]),
    ({"instrument": "ukulele", "order": "fret", "rules": ["inversion=root", "no-barre"]},
     ["--instrument=ukulele", "--order=fret", "--rule=inversion=root", "--rule=no-barre"]),
    ({"tuning": [38, 45, 50, 55, 59, 64], "span": 5, "reach": True, "order": "music"},
     ["--tuning=38,45,50,55,59,64", "--span=5", "--reach", "--order=music"]),
    ({"instrument": "mandolin", "second_barre": True, "min_strings": 3, "rules": ["complete"]},
     ["--instrument=mandolin", "--second-barre", "--min-strings=3", "--rule=complete"]),
    ({"tuning": "D2,A2,D3,G3,B3,E4", "frets": 15, "unisons": True, "open_outside_span": True},
     ["--tuning=D2,A2,D3,G3,B3,E4", "--frets=15", "--unisons", "--open-outside-span"]),
    ({"instrument": "ukulele", "rootless": True, "close": True, "seconds": True, "order": "ease"},
     ["--instrument=ukulele", "--rootless", "--close", "--seconds", "--order=ease"]),
]

LIMIT = 40


def group_chords(types, g, count=40):
    """The chords of group `g`, from the catalogue's symbols `types`."""
    return [ROOTS[(i * 5 + g) % len(ROOTS)] + types[(i * 7 + g * 13) % len(types)] for i in range(count)]
