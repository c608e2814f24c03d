"""python3 -m suite_readers FILE...: what each file holds, as the readers see it."""
import sys
import warnings

try:
    import suite_readers
    from suite_readers import History, LevelGrid, ObjectReport, PullslopeRun, SuiteFileError, read_file
    from suite_readers.tables import _REPORT_LINE
except ImportError as missing:
    sys.exit(f"suite_readers: {missing}")


# ---- command line ---------------------------------------------------------------

def _describe(result):
    if isinstance(result, History):
        return [f"{len(result.epochs)} epochs, {len(result.records)} object records, "
                f"columns {', '.join(result.records.dtype.names)}"]
    if isinstance(result, list) and result and isinstance(result[0], ObjectReport):
        lines = sum(len(r.lines) for r in result)
        return [f"{len(result)} report blocks, {lines} lines, columns {', '.join(_REPORT_LINE.names)}"]
    out = [f"{len(result)} run(s)"]
    for k, run in enumerate(result, 1):
        if isinstance(run, LevelGrid):
            out.append(f"  run {k}: K = {run.K}, {len(run.omega)} omega x {len(run.e)} e")
        elif isinstance(run, PullslopeRun):
            out.append(f"  run {k}: {len(run.planets)} planets, rates {run.rates.tolist()}")
        else:
            out.append(f"  run {k}: {len(run)} rows, columns {', '.join(run.dtype.names)}")
    return out


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if not argv or argv[0] in ("-h", "--help"):
        print(suite_readers.__doc__.strip())
        return 0 if argv else 2
    warnings.formatwarning = lambda message, *args, **kw: f"warning: {message}\n"
    status = 0
    for path in argv:
        try:
            result = read_file(path)
        except (SuiteFileError, OSError) as e:
            print(f"suite_readers: {e}", file=sys.stderr)
            status = 1
            continue
        print(f"{path}: " + "\n".join(_describe(result)))
    return status


if __name__ == "__main__":
    sys.exit(main())
