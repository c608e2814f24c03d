"""What the Python program tests share: a run's input files written into its
fresh directory, the files the run leaves there, and what a pseudo-terminal
was shown."""
import os


def write_inputs(d, files):
    """Writes each name -> text of `files` into the directory `d`."""
    for name, text in files.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(text)


def files_left(d):
    """Every file in the directory `d`, name -> bytes, in name order."""
    left = {}
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name), "rb") as f:
            left[name] = f.read()
    return left


def drain(fd, into):
    """Appends to `into` what the pseudo-terminal whose master is `fd` shows,
    until its last writer has gone."""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:   # EIO once the last writer has gone
            return
        if not chunk:
            return
        into += chunk
