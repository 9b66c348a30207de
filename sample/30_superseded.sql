-- Sample catalogue: superseded options of the W products (records 900 and up). A superseded
-- record keeps the old option's position and value and carries its replacement in Ns (the
-- position the new characters go to; 0 = no direct replacement), Nv (the new value) and Nw (the
-- number of new characters). The wizard never offers them; deciphering an old order code reads
-- them to rewrite the code and explain the change.
--
--   WLD-4    enclosure 3 (aluminium) replaced by 2 (stainless steel): WLD-4-310 reads as WLD-4-210.
--   WFQ-CNV  frequency range 05 (0-5kHz) replaced by 01 (0-1kHz); range 50 (0-50kHz) has no
--            direct replacement.
--   WIS-CHK  two in one code: input 3 (1-5V) replaced by 2 (0-10V) and the 50ms response (2 at
--            position 4) by the 10ms one (1): WIS-CHK/3102000000 reads as WIS-CHK/2101000000.
--   WTT-420  the product with the functional grouping page: thermocouple range 5 (0 to 400°C)
--            replaced by 3 (0 to 600°C): WTT-420-25110 reads as WTT-420-23110.

INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Hed2, Hed3, Cal1, Cal2, Cal3, Helper) VALUES
    ('WLD-E3-OLD', 'EN', 'Enclosure', 'Aluminium IP65', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-F0-OLD', 'FR', 'Frequency range', '0-5kHz', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WFQ-F5-OLD', 'FR', 'Frequency range', '0-50kHz', 30.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-I3-OLD', 'IN', 'Input', '1-5V', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WIS-K3-OLD', 'OPT+', 'Options', 'Fast response (50ms)', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('WTT-R5-OLD', 'R', 'Range', '0 to 400°C', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Columns: Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw.
INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    ('WLD-4', 900, 0, 1, 1, 3, 'WLD-E3-OLD', '01', 1, 2, 1),
    ('WFQ-CNV', 900, 0, 1, 2, 5, 'WFQ-F0-OLD', '01', 1, 1, 2),
    ('WFQ-CNV', 901, 0, 1, 2, 50, 'WFQ-F5-OLD', '01', 0, 0, 0),
    ('WIS-CHK', 900, 0, 1, 1, 3, 'WIS-I3-OLD', '01', 1, 2, 1),
    ('WIS-CHK', 901, 0, 4, 1, 2, 'WIS-K3-OLD', '02', 4, 1, 1),
    ('WTT-420', 900, 2, 2, 1, 5, 'WTT-R5-OLD', '02', 2, 3, 1);
