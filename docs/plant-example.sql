-- A minimal plant for the stations' database: two users, the paint line LINE1 with its
-- loading and unloading cells, the stock cell Stores, the set-up rows of two parts, and the
-- line's first three planned jigs, one of them a counted jig whose Unload prints labels.
--
-- Load it once, after the first station has made the schema (docs/plant-setup.md), into
-- the stations' database, from the folder of the program's sources:
--     PostgreSQL:  psql -h <host> -U <role> -d trelm_sf -f docs/plant-example.sql
--     SQLite:      sqlite3 <database folder>/trelm_sf.db < docs/plant-example.sql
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

-- The parts and their jigs: the parts catalogue (the picture's file name without ".bmp", in
-- the folder "bmp" of the database folder; the part family), the jig types (description,
-- batch type: 1p for one part a position, batch for a counted jig; parts per jig), the part
-- set-up that puts a part on its jig at the line (exclusion All; paint type Body, painted in
-- the colours its demand asks for, or Primer; route step 1; parts on the jig; last process
-- of the part), and the jig's speed in the line in minutes.
-- The front bumper: two on a jig, one part a position.
INSERT INTO parts (code, bmp, description, generictype, excludefromassy)
    VALUES ('BMP-F01', 'bmp-f01', 'Front bumper', 'Front', 0);
INSERT INTO jigsetup (jigname, description, batchtype, opname, parts_per_jig)
    VALUES ('JIG-BMPF', 'Front bumper jig', '1p', 'OP10 BMPF', 2);
INSERT INTO partsetup (code, description, jig, cell, exclusion, colour, route_sequence,
                       numonjig, islast)
    VALUES ('BMP-F01', 'Front bumper', 'JIG-BMPF', 'LINE1', 'All', 'Body', 1, 2, 1);
INSERT INTO jigspeed (jigname, colour, line, runrate) VALUES ('JIG-BMPF', 'RED', 'LINE1', 90);
-- The bumper bracket: a counted jig of 20 brackets in primer, one position that carries
-- them all. Its Unload asks for the OK, NG and Rework counts and prints a label.
INSERT INTO parts (code, bmp, description, generictype, excludefromassy)
    VALUES ('BRK-F01', 'brk-f01', 'Bumper bracket', 'Front', 0);
INSERT INTO jigsetup (jigname, description, batchtype, opname, parts_per_jig)
    VALUES ('JIG-BRK', 'Bracket rack', 'batch', 'OP20 BRK', 20);
INSERT INTO partsetup (code, description, jig, cell, exclusion, colour, route_sequence,
                       numonjig, islast)
    VALUES ('BRK-F01', 'Bumper bracket', 'JIG-BRK', 'LINE1', 'All', 'Primer', 1, 20, 1);
INSERT INTO jigspeed (jigname, colour, line, runrate)
    VALUES ('JIG-BRK', 'GREY PRIMER', 'LINE1', 60);

-- The cars' demands for the front bumper: what the line paints for (cars 1001 to 1003, red,
-- due at assembly). A body part's colours at the add-jigs screen are the colours its demand
-- asks for.
INSERT INTO demand (car_id, code, colour, colour_code, lastprocess, demand_type,
                    demand_date, sequence)
    VALUES (1001, 'BMP-F01', 'RED', 'R01', 1, 'OEM', '2026-01-05 14:00:00', 1001);
INSERT INTO demand (car_id, code, colour, colour_code, lastprocess, demand_type,
                    demand_date, sequence)
    VALUES (1002, 'BMP-F01', 'RED', 'R01', 1, 'OEM', '2026-01-05 14:00:00', 1002);
INSERT INTO demand (car_id, code, colour, colour_code, lastprocess, demand_type,
                    demand_date, sequence)
    VALUES (1003, 'BMP-F01', 'RED', 'R01', 1, 'OEM', '2026-01-05 14:00:00', 1003);

-- The line's planned jigs, as the planning office writes them: for each jig its header
-- (status Planned, the jig type, its description, colour, line, route step, minutes in the
-- line and batch type), a row for each position (status Planned, the part code, the demand it
-- fills or 999 for none, last process 1, parts on the position) and its plan row (status 1,
-- planned, with the expected load and unload times and the planner's comment). The loading
-- cell lists them by expected load time. Each jig's positions and plan row name the header
-- written just before them, the newest: load the file as it stands, one statement after the
-- other.

-- Jig 1: two front bumpers, the first for car 1001, the second a spare (demand 999: none).
INSERT INTO jig_header (jigcode, status, description, colour, line, route_sequence, runrate,
                        batchtype)
    VALUES ('JIG-BMPF', 'Planned', 'Front bumper jig', 'RED', 'LINE1', 1, 90, '1p');
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT (SELECT MAX(id) FROM jig_header), 'BMP-F01', 'Planned', d.id, 1, 1
    FROM demand d WHERE d.car_id = 1001 AND d.code = 'BMP-F01';
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT MAX(id), 'BMP-F01', 'Planned', 999, 1, 1 FROM jig_header;
INSERT INTO plan (jig_id, fcastin, fcastout, status, line, plan_comment)
    SELECT MAX(id), '2026-01-05 06:00:00', '2026-01-05 07:30:00', 1, 'LINE1',
           'First off: check the film build'
    FROM jig_header;

-- Jig 2: two front bumpers for cars 1002 and 1003.
INSERT INTO jig_header (jigcode, status, description, colour, line, route_sequence, runrate,
                        batchtype)
    VALUES ('JIG-BMPF', 'Planned', 'Front bumper jig', 'RED', 'LINE1', 1, 90, '1p');
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT (SELECT MAX(id) FROM jig_header), 'BMP-F01', 'Planned', d.id, 1, 1
    FROM demand d WHERE d.car_id = 1002 AND d.code = 'BMP-F01';
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT (SELECT MAX(id) FROM jig_header), 'BMP-F01', 'Planned', d.id, 1, 1
    FROM demand d WHERE d.car_id = 1003 AND d.code = 'BMP-F01';
INSERT INTO plan (jig_id, fcastin, fcastout, status, line)
    SELECT MAX(id), '2026-01-05 06:02:00', '2026-01-05 07:32:00', 1, 'LINE1' FROM jig_header;

-- Jig 3: a counted jig (batch type batch) of 20 bumper brackets in grey primer, on one
-- position filling no car's demand (999).
INSERT INTO jig_header (jigcode, status, description, colour, line, route_sequence, runrate,
                        batchtype)
    VALUES ('JIG-BRK', 'Planned', 'Bracket rack', 'GREY PRIMER', 'LINE1', 1, 60, 'batch');
INSERT INTO jig_detail (jig_id, code, status, demand_id, lastprocess, parts)
    SELECT MAX(id), 'BRK-F01', 'Planned', 999, 1, 20 FROM jig_header;
INSERT INTO plan (jig_id, fcastin, fcastout, status, line)
    SELECT MAX(id), '2026-01-05 06:04:00', '2026-01-05 07:04:00', 1, 'LINE1' FROM jig_header;
