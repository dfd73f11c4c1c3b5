-- A minimal plant for the stations' database: two users, the paint line LINE1 with its
-- loading and unloading cells, the stock cell Stores, and the set-up rows that let the
-- loading cell load the line's first jig and add more after it.
--
-- Load it once, after the first station has made the schema (docs/plant-setup.md), into
-- the stations' database:
--     PostgreSQL:  psql -h <host> -U <role> -d trelm_sf -f plant-example.sql
--     SQLite:      sqlite3 <database folder>/trelm_sf.db < plant-example.sql
-- The same statements run on both. Then give each user a password with
--     floortracker --set-password <clock number>
-- Change the names, codes and colours to the plant's own before the first real shift.

-- Users. `clock` is the clock number the sign-in list and --set-password name; the
-- password is set with --set-password, never written here. Only an upper-case Y in
-- `relabel` gives the right to add jigs, reprint and relabel: any other value, a lower-case
-- y included, gives none.
INSERT INTO users (clock, first, last, password, relabel)
    VALUES ('2001', 'Dana', 'Shaw', NULL, 'Y');
INSERT INTO users (clock, first, last, password, relabel)
    VALUES ('2002', 'Eli', 'Ross', NULL, 'N');

-- One locations row per cell, named as item 1 of the cell's mycell.txt. A loading or
-- unloading cell's cell item is its line, so LINE1 serves both; Stores is the stock cell.
-- autologon 1 puts a cell into badge-scan mode.
INSERT INTO locations (location, autologon) VALUES ('LINE1', 0);
INSERT INTO locations (location, autologon) VALUES ('Stores', 0);

-- One settings row per line: the seconds between two jigs entering the line (interval);
-- skipcheck 1 asks for an out-of-sequence reason when any planned jig but the first is
-- chosen; the minutes beyond the interval after which the loading cell asks for a downtime
-- reason (dtmins); trolleycheck 1 makes unloading require a jig and a trolley number; an
-- empty lockedtime means nobody holds the line's lock.
INSERT INTO settings (line, "interval", skipcheck, dtmins, trolleycheck, lockedtime)
    VALUES ('LINE1', 120, 0, 10, 0, NULL);
-- The minutes a jig stays in the line when its jig type has no speed of its own.
INSERT INTO cells (cell, default_runrate) VALUES ('LINE1', 90);

-- The reference lists the screens offer: reasons for a missed position or a jig loaded out
-- of sequence, reasons for a stop, and the defects of the scrap analysis.
INSERT INTO fplossreasons (reason) VALUES ('No part available');
INSERT INTO fplossreasons (reason) VALUES ('Part damaged');
INSERT INTO downtimereasons (dtdesc, sequence) VALUES ('Conveyor stopped', 1);
INSERT INTO downtimereasons (dtdesc, sequence) VALUES ('Booth cleaning', 2);
INSERT INTO defects (defectdesc, sequence) VALUES ('Scratch', 1);
INSERT INTO defects (defectdesc, sequence) VALUES ('Dirt', 2);

-- Colours: the colour, its code and the primer that goes under it (NA: none); minutes of
-- cleaning before a jig of the colour.
INSERT INTO colours (colour, colour_code, primer, cleanbeforemins)
    VALUES ('RED', 'R01', 'GREY PRIMER', 0);
INSERT INTO colours (colour, colour_code, primer, cleanbeforemins)
    VALUES ('GREY PRIMER', 'P01', 'NA', 0);

-- The part and its jig: the parts catalogue (the picture's file name without ".bmp", in
-- the folder "bmp" of the database folder; the part family), the jig type (description, batch type:
-- 1p for one part a position, batch for a counted jig), the part set-up that puts the part
-- on the jig at the line (exclusion All, paint type Body, route step 1, two positions, last
-- process of the part), and the jig's speed in the line in minutes.
INSERT INTO parts (code, bmp, description, generictype, excludefromassy)
    VALUES ('BMP-F01', 'bmp-f01', 'Front bumper', 'Front', 0);
INSERT INTO jigsetup (jigname, description, batchtype, opname, parts_per_jig)
    VALUES ('JIG-BMPF', 'Front bumper jig', '1p', 'OP10 BMPF', 2);
INSERT INTO partsetup (code, description, jig, cell, exclusion, colour, route_sequence,
                       numonjig, islast)
    VALUES ('BMP-F01', 'Front bumper', 'JIG-BMPF', 'LINE1', 'All', 'Body', 1, 2, 1);
INSERT INTO jigspeed (jigname, colour, line, runrate) VALUES ('JIG-BMPF', 'RED', 'LINE1', 90);

-- A car's demand for the part: what the line paints for (car 1001, red, due at assembly).
-- A body part's colours at the add-jigs screen are the colours its demand asks for.
INSERT INTO demand (car_id, code, colour, colour_code, lastprocess, demand_type,
                    demand_date, sequence)
    VALUES (1001, 'BMP-F01', 'RED', 'R01', 1, 'OEM', '2026-01-05 14:00:00', 1001);

-- The line's first planned jig: its header, its two positions (the first filling the car's
-- demand, the second a spare: demand 999 is none) and its plan row (status 1, planned),
-- with the expected load and unload times. New jigs are added after a planned one.
INSERT INTO jig_header (jigcode, status, description, colour, line, route_sequence, runrate,
                        batchtype)
    VALUES ('JIG-BMPF', 'Planned', 'Front bumper jig', 'RED', 'LINE1', 1, 90, '1p');
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT h.id, 'BMP-F01', 'Planned', d.id, 1, 1
    FROM jig_header h, demand d
    WHERE h.line = 'LINE1' AND h.jigcode = 'JIG-BMPF' AND d.car_id = 1001
          AND d.code = 'BMP-F01';
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT h.id, 'BMP-F01', 'Planned', 999, 1, 1
    FROM jig_header h WHERE h.line = 'LINE1' AND h.jigcode = 'JIG-BMPF';
INSERT INTO plan (jig_id, fcastin, fcastout, status, line)
    SELECT h.id, '2026-01-05 06:00:00', '2026-01-05 07:30:00', 1, 'LINE1'
    FROM jig_header h WHERE h.line = 'LINE1' AND h.jigcode = 'JIG-BMPF';
