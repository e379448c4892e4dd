#!/usr/bin/python3
"""Reads an analysis file with python3-netcdf4, as an analyst would, and
prints what the tests compare as JSON: root attributes, and per group under
/Sonar its dimensions, sample type, coordinates, per-ping variables, the
attributes of its variables and the samples themselves (base64)."""
import base64
import json
import sys

import netCDF4
import numpy


def plain(values):
    """JSON has no NaN or infinity: null stands for them."""
    return [None if isinstance(v, float) and not numpy.isfinite(v) else v for v in numpy.asarray(values).tolist()]


def main(path):
    out = {'attrs': {}, 'groups': {}}
    with netCDF4.Dataset(path) as ds:
        out['format'] = ds.data_model
        out['attrs'] = {k: str(ds.getncattr(k)) for k in ds.ncattrs()}
        for name, g in ds['Sonar'].groups.items():
            samples = g.variables['backscatter_r' if 'backscatter_r' in g.variables else 'image']
            samples.set_auto_maskandscale(False)
            data = samples[:]
            info = {
                'dims': {d: len(g.dimensions[d]) for d in g.dimensions},
                'sample_dims': list(samples.dimensions),
                'dtype': str(data.dtype),
                'filters': samples.filters(),
                'chunking': samples.chunking(),
                'samples': base64.b64encode(data.astype(data.dtype.newbyteorder('<')).tobytes()).decode(),
                'vars': {},
            }
            for vname, v in g.variables.items():
                if v is samples:
                    continue
                info['vars'][vname] = plain(v[:].filled(numpy.nan) if numpy.ma.isMaskedArray(v[:]) else v[:])
            info['attrs'] = {vname: {k: str(v.getncattr(k)) for k in v.ncattrs()} for vname, v in g.variables.items()}
            times = g.variables['ping_time']
            info['times'] = [str(t) for t in netCDF4.num2date(times[:], times.units, only_use_cftime_datetimes=False)]
            out['groups'][name] = info
    json.dump(out, sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1])
