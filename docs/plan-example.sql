-- A week of batch plan for the batch planner: the setup row of paint line 1, its jig types,
-- the reasons the planner offers, the product catalogue, the hours the line stands and the
-- batches of week 2 (Monday 5 to Friday 9 January 2026), one cycle of the line's eight jigs
-- a day, every jig planned.
--
-- Load it once, after the planner has made its tables in the plan database
-- (docs/plant-setup.md), into that database, from the folder of the program's sources:
--     PostgreSQL:  psql -h <host> -U <role> -d paintsystem -f docs/plan-example.sql
--     SQLite:      sqlite3 <plan folder>/paintsystem.db < docs/plan-example.sql
-- The same statements run on both. At a plant the planning office's own tools write these
-- rows; change the line, products, colours and dates to the plant's own.

-- The line: a jig enters it every 60 minutes, 2 jigs are in the paint at a time (so a jig's
-- forecast unload is 120 minutes after its load), and week 2 is the week being loaded.
INSERT INTO setup (paintline, minutesperjig, jigsinpaint, currentweek)
    VALUES ('1', 60, 2, 2);

-- The jig types: a change between two cam jig types is a cam change, any other a trolley
-- change; the plan grid marks a batch whose jigs ran as another type one cycle earlier.
INSERT INTO jigs (jigtype, changetype) VALUES ('JB1', 'cam');
INSERT INTO jigs (jigtype, changetype) VALUES ('JB2', 'cam');
INSERT INTO jigs (jigtype, changetype) VALUES ('JM1', 'trolley');
INSERT INTO jigs (jigtype, changetype) VALUES ('JW1', 'trolley');

-- The reasons the planner chooses from: for empty places on a batch's jigs, and for a load
-- that differed from the plan ("Changed load"). Both lists keep their text in `emptyreason`.
INSERT INTO emptyreasons (emptyreason) VALUES ('No parts in stock');
INSERT INTO emptyreasons (emptyreason) VALUES ('Jig damaged');
INSERT INTO changereasons (emptyreason) VALUES ('Colour change');
INSERT INTO changereasons (emptyreason) VALUES ('Part shortage');

-- The product catalogue, a row per product and colour: its loading instructions (shown after
-- a plan row's own special instruction under "Instructions"), its parts per jig in the
-- first and second column and the jig type that carries it. `onlist` 1 offers the colour in
-- the change-part frame; 0 keeps a colour painted on request off the list.
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Front bumper', 'Flame red', 1, 'Mask the sensor holes', 4, NULL, 'JB1');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Front bumper', 'Polar white', 1, 'Mask the sensor holes', 4, NULL, 'JB1');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Front bumper', 'Silver', 0, 'Mask the sensor holes', 4, NULL, 'JB1');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Rear bumper', 'Flame red', 1, NULL, 4, NULL, 'JB2');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Rear bumper', 'Polar white', 1, NULL, 4, NULL, 'JB2');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Door mirror', 'Flame red', 1, 'LH parts on the top bar', 12, 12, 'JM1');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Door mirror', 'Polar white', 1, 'LH parts on the top bar', 12, 12, 'JM1');
INSERT INTO products (plandescription, colour, onlist, loadinginst, partsperjig,
                      partsperjig2, jigtype)
    VALUES ('Wheel arch trim', 'Polar white', 1, NULL, 6, 6, 'JW1');

-- The hours the line stands: from 14:00 to 06:00 the next morning, and the weekend. A
-- recalculated forecast that falls into them moves to their end.
INSERT INTO unavailablehours (paintline, starthour, hours)
    VALUES ('1', '2026-01-05 14:00:00', 16);
INSERT INTO unavailablehours (paintline, starthour, hours)
    VALUES ('1', '2026-01-06 14:00:00', 16);
INSERT INTO unavailablehours (paintline, starthour, hours)
    VALUES ('1', '2026-01-07 14:00:00', 16);
INSERT INTO unavailablehours (paintline, starthour, hours)
    VALUES ('1', '2026-01-08 14:00:00', 16);
INSERT INTO unavailablehours (paintline, starthour, hours)
    VALUES ('1', '2026-01-09 14:00:00', 64);

-- The plan: a row per jig, `plan_urn` ascending in loading order, the jigs of a batch
-- numbered one after the other, each row of a batch with the batch's number of jigs in
-- `ofnumber`. `cycle` is the week times 1000 plus the cycle of the week. A batch of empty
-- jigs is described "Empty" and has no colour. The parts per jig are the plan's own: up to
-- three columns ("LH", "RH", "RH"), an empty one not shown. `status` 1: planned. The
-- forecast load (`fcastin`) and unload (`fcastout`) times are the office's first guess; the
-- planner's "Recalculate load times" replaces them from the last loaded jig on.
--
-- On Wednesday jigs 6 and 7 carry front bumpers on JB1 where they carried rear bumpers on
-- JB2 the day before (a cam change); on Thursday jigs 4 and 5 carry wheel arch trims on JW1
-- where they carried mirrors on JM1 (a trolley change), and jigs 6 and 7 go back to JB2; on
-- Friday jigs 4 and 5 go back to JM1.

-- Monday: cycle 2001.
INSERT INTO paintplan (plan_urn, paintline, cycle, jignumber, jigtype, description, colour,
                       ofnumber, partsperjig, partsperjig2, partsperjig3,
                       specialinstruction, fixstart, fcastin, fcastout, status)
    VALUES
    (1001, '1', 2001, 1, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     'First off: check the film build', 0, '2026-01-05 06:00:00', '2026-01-05 08:00:00', 1),
    (1002, '1', 2001, 2, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     'First off: check the film build', 0, '2026-01-05 07:00:00', '2026-01-05 09:00:00', 1),
    (1003, '1', 2001, 3, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     'First off: check the film build', 0, '2026-01-05 08:00:00', '2026-01-05 10:00:00', 1),
    (1004, '1', 2001, 4, 'JM1', 'Door mirror', 'Flame red', 2, 12, 12, NULL,
     NULL, 0, '2026-01-05 09:00:00', '2026-01-05 11:00:00', 1),
    (1005, '1', 2001, 5, 'JM1', 'Door mirror', 'Flame red', 2, 12, 12, NULL,
     NULL, 0, '2026-01-05 10:00:00', '2026-01-05 12:00:00', 1),
    (1006, '1', 2001, 6, 'JB2', 'Rear bumper', 'Flame red', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-05 11:00:00', '2026-01-05 13:00:00', 1),
    (1007, '1', 2001, 7, 'JB2', 'Rear bumper', 'Flame red', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-05 12:00:00', '2026-01-05 14:00:00', 1),
    (1008, '1', 2001, 8, 'JB2', 'Empty', '', 1, 4, NULL, NULL,
     NULL, 0, '2026-01-05 13:00:00', '2026-01-05 15:00:00', 1);

-- Tuesday: cycle 2002.
INSERT INTO paintplan (plan_urn, paintline, cycle, jignumber, jigtype, description, colour,
                       ofnumber, partsperjig, partsperjig2, partsperjig3,
                       specialinstruction, fixstart, fcastin, fcastout, status)
    VALUES
    (1009, '1', 2002, 1, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-06 06:00:00', '2026-01-06 08:00:00', 1),
    (1010, '1', 2002, 2, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-06 07:00:00', '2026-01-06 09:00:00', 1),
    (1011, '1', 2002, 3, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-06 08:00:00', '2026-01-06 10:00:00', 1),
    (1012, '1', 2002, 4, 'JM1', 'Door mirror', 'Polar white', 2, 12, 12, NULL,
     NULL, 0, '2026-01-06 09:00:00', '2026-01-06 11:00:00', 1),
    (1013, '1', 2002, 5, 'JM1', 'Door mirror', 'Polar white', 2, 12, 12, NULL,
     NULL, 0, '2026-01-06 10:00:00', '2026-01-06 12:00:00', 1),
    (1014, '1', 2002, 6, 'JB2', 'Rear bumper', 'Polar white', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-06 11:00:00', '2026-01-06 13:00:00', 1),
    (1015, '1', 2002, 7, 'JB2', 'Rear bumper', 'Polar white', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-06 12:00:00', '2026-01-06 14:00:00', 1),
    (1016, '1', 2002, 8, 'JB2', 'Empty', '', 1, 4, NULL, NULL,
     NULL, 0, '2026-01-06 13:00:00', '2026-01-06 15:00:00', 1);

-- Wednesday: cycle 2003.
INSERT INTO paintplan (plan_urn, paintline, cycle, jignumber, jigtype, description, colour,
                       ofnumber, partsperjig, partsperjig2, partsperjig3,
                       specialinstruction, fixstart, fcastin, fcastout, status)
    VALUES
    (1017, '1', 2003, 1, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-07 06:00:00', '2026-01-07 08:00:00', 1),
    (1018, '1', 2003, 2, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-07 07:00:00', '2026-01-07 09:00:00', 1),
    (1019, '1', 2003, 3, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-07 08:00:00', '2026-01-07 10:00:00', 1),
    (1020, '1', 2003, 4, 'JM1', 'Door mirror', 'Polar white', 2, 12, 12, NULL,
     NULL, 0, '2026-01-07 09:00:00', '2026-01-07 11:00:00', 1),
    (1021, '1', 2003, 5, 'JM1', 'Door mirror', 'Polar white', 2, 12, 12, NULL,
     NULL, 0, '2026-01-07 10:00:00', '2026-01-07 12:00:00', 1),
    (1022, '1', 2003, 6, 'JB1', 'Front bumper', 'Flame red', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-07 11:00:00', '2026-01-07 13:00:00', 1),
    (1023, '1', 2003, 7, 'JB1', 'Front bumper', 'Flame red', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-07 12:00:00', '2026-01-07 14:00:00', 1),
    (1024, '1', 2003, 8, 'JB2', 'Empty', '', 1, 4, NULL, NULL,
     NULL, 0, '2026-01-07 13:00:00', '2026-01-07 15:00:00', 1);

-- Thursday: cycle 2004.
INSERT INTO paintplan (plan_urn, paintline, cycle, jignumber, jigtype, description, colour,
                       ofnumber, partsperjig, partsperjig2, partsperjig3,
                       specialinstruction, fixstart, fcastin, fcastout, status)
    VALUES
    (1025, '1', 2004, 1, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-08 06:00:00', '2026-01-08 08:00:00', 1),
    (1026, '1', 2004, 2, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-08 07:00:00', '2026-01-08 09:00:00', 1),
    (1027, '1', 2004, 3, 'JB1', 'Front bumper', 'Flame red', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-08 08:00:00', '2026-01-08 10:00:00', 1),
    (1028, '1', 2004, 4, 'JW1', 'Wheel arch trim', 'Polar white', 2, 6, 6, 2,
     NULL, 0, '2026-01-08 09:00:00', '2026-01-08 11:00:00', 1),
    (1029, '1', 2004, 5, 'JW1', 'Wheel arch trim', 'Polar white', 2, 6, 6, 2,
     NULL, 0, '2026-01-08 10:00:00', '2026-01-08 12:00:00', 1),
    (1030, '1', 2004, 6, 'JB2', 'Rear bumper', 'Flame red', 2, 4, NULL, NULL,
     'For car 1001 first', 0, '2026-01-08 11:00:00', '2026-01-08 13:00:00', 1),
    (1031, '1', 2004, 7, 'JB2', 'Rear bumper', 'Flame red', 2, 4, NULL, NULL,
     'For car 1001 first', 0, '2026-01-08 12:00:00', '2026-01-08 14:00:00', 1),
    (1032, '1', 2004, 8, 'JB2', 'Empty', '', 1, 4, NULL, NULL,
     NULL, 0, '2026-01-08 13:00:00', '2026-01-08 15:00:00', 1);

-- Friday: cycle 2005.
INSERT INTO paintplan (plan_urn, paintline, cycle, jignumber, jigtype, description, colour,
                       ofnumber, partsperjig, partsperjig2, partsperjig3,
                       specialinstruction, fixstart, fcastin, fcastout, status)
    VALUES
    (1033, '1', 2005, 1, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-09 06:00:00', '2026-01-09 08:00:00', 1),
    (1034, '1', 2005, 2, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-09 07:00:00', '2026-01-09 09:00:00', 1),
    (1035, '1', 2005, 3, 'JB1', 'Front bumper', 'Polar white', 3, 4, NULL, NULL,
     NULL, 0, '2026-01-09 08:00:00', '2026-01-09 10:00:00', 1),
    (1036, '1', 2005, 4, 'JM1', 'Door mirror', 'Flame red', 2, 12, 12, NULL,
     NULL, 0, '2026-01-09 09:00:00', '2026-01-09 11:00:00', 1),
    (1037, '1', 2005, 5, 'JM1', 'Door mirror', 'Flame red', 2, 12, 12, NULL,
     NULL, 0, '2026-01-09 10:00:00', '2026-01-09 12:00:00', 1),
    (1038, '1', 2005, 6, 'JB2', 'Rear bumper', 'Polar white', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-09 11:00:00', '2026-01-09 13:00:00', 1),
    (1039, '1', 2005, 7, 'JB2', 'Rear bumper', 'Polar white', 2, 4, NULL, NULL,
     NULL, 0, '2026-01-09 12:00:00', '2026-01-09 14:00:00', 1),
    (1040, '1', 2005, 8, 'JB2', 'Empty', '', 1, 4, NULL, NULL,
     NULL, 0, '2026-01-09 13:00:00', '2026-01-09 15:00:00', 1);
